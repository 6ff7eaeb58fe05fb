/*
 * Maps the INet methods to named operations on one transport, made when first needed. The request
 * methods block in call(), which sends and then lets acceptReply() judge what came back.
 * start_bit() takes another way: it queues its send on m_reports and drops the outcome. So
 * transport() can be entered by callers' threads and by the queue's worker, and the once_flag
 * keeps them to a single transport.
 */
#include "Tunekit.h"

#include "HttpTransport.h"
#include "JsonUtil.h"
#include "LocalTransport.h"
#include "ReplyCheck.h"
#include "Url.h"

#include "IMgr.h"

#include <cstdlib>

namespace tunekit {

namespace {

constexpr long kDefaultTimeoutMs = 15000;

// TUNEKIT_TIMEOUT_MS in the environment replaces the limit (tests use a short one).
long timeoutMs()
{
    const char* text = std::getenv("TUNEKIT_TIMEOUT_MS");
    // strtol() gives 0 for text that starts with no number, so "abc", "0" and "-5" all lead to
    // 15000.
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : kDefaultTimeoutMs;
}

} // namespace

Tunekit::Tunekit(share::IMgr* mgr)
    : m_mgr(mgr)
{
}

std::string Tunekit::name() const
{
    return "Tunekit";
}

Transport& Tunekit::transport()
{
    std::call_once(m_transportOnce, [this] {
        // The address and the time limit are read here once; a later change of either does not
        // reach this module.
        const std::string address = m_mgr->cerAddr();
        if (zr::platform::isWebAddress(address))
            m_transport = std::make_unique<HttpTransport>(address, timeoutMs());
        else
            m_transport = std::make_unique<LocalTransport>(address);
    });
    return *m_transport;
}

bool Tunekit::call(const char* operation, const std::string& request, const std::string& token, std::string& out)
{
    Exchange exchange = transport().send(operation, request, token);
    // Without delivery the text is already meant for the user and must not be parsed as a reply.
    if (!exchange.delivered) {
        out = std::move(exchange.text);
        return false;
    }
    return acceptReply(exchange.text, out);
}

void Tunekit::start_bit(int code, const std::string& text)
{
    Json::Value report;
    report["file_id"] = code;
    // The job owns its body and token, since the caller's string may be gone when it runs.
    // Capturing `this` is sound because m_reports is destroyed, and its worker joined, before the
    // transport.
    m_reports.post([this, body = zr::platform::json::write(report), token = text] {
        transport().send("start_bit", body, token);
    });
}

bool Tunekit::GetCourse(std::string& out)
{
    return call("GetCourse", {}, {}, out);
}

bool Tunekit::GetStudentList(const std::string& request, std::string& out, const std::string& token)
{
    return call("GetStudentList", request, token, out);
}

bool Tunekit::GetCourseList(const std::string& request, std::string& out, const std::string& token)
{
    return call("GetCourseList", request, token, out);
}

// The platform serves one vendor, so the app custom id selects nothing.
bool Tunekit::StudentLogin(const std::string& request, std::string& out, int)
{
    return call("StudentLogin", request, {}, out);
}

bool Tunekit::CheckVersion(const std::string& request, std::string& out, const std::string&)
{
    return call("CheckVersion", request, {}, out);
}

bool Tunekit::GetSignedUrl(const std::string& request, std::string& out, const std::string& token)
{
    return call("GetSignedUrl", request, token, out);
}

bool Tunekit::GetSignedDownloadUrl(const std::string& request, std::string& out, const std::string& token)
{
    return call("GetSignedDownloadUrl", request, token, out);
}

} // namespace tunekit
