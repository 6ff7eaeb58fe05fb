/*
 * Turns one fault specification, KIND or KIND:VALUE, into a RouteFault, or into nothing when the
 * kind is unknown or its value does not fit.
 */
#include "RouteFault.h"

namespace zr::platform {

namespace {

std::optional<int> positive(const std::string& text, int limit)
{
    // At most nine digits, so std::stoi below can neither throw nor overflow; signs and spaces are
    // refused too.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    return value > 0 && value <= limit ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<RouteFault> RouteFault::parse(const std::string& spec)
{
    // Splits at the first colon, so "error:a:b" keeps the text "a:b".
    const std::size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    // Read with three limits before the kind is known; the matching branch below picks the one it
    // needs.
    const auto status = positive(value, 599);
    const auto delayMs = positive(value, 600'000);
    const auto bytesPerSecond = positive(value, 1'000'000'000);
    RouteFault fault;
    if (kind == "status" && status && *status >= 100) {
        fault.kind = Kind::Status;
        fault.status = *status;
    } else if (kind == "delay" && delayMs) {
        fault.kind = Kind::Delay;
        fault.delayMs = *delayMs;
    } else if (kind == "nonjson" && colon == std::string::npos) {
        fault.kind = Kind::NonJson;
    } else if (kind == "error" && !value.empty()) {
        fault.kind = Kind::ErrorReply;
        fault.text = value;
    } else if (kind == "expired" && colon == std::string::npos) {
        fault.kind = Kind::ExpiredSignature;
    } else if (kind == "rate" && bytesPerSecond) {
        fault.kind = Kind::Rate;
        fault.bytesPerSecond = *bytesPerSecond;
    } else {
        return std::nullopt;
    }
    return fault;
}

} // namespace zr::platform
