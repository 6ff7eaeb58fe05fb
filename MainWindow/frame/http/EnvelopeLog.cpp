#include "EnvelopeLog.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 4> kCredentials = {"token", "password", "user_pwd", "signed_url"};

bool isCredential(const std::string& name)
{
    return std::any_of(kCredentials.begin(), kCredentials.end(),
                       [&name](const char* credential) { return name == credential; });
}

} // namespace

Json::Value EnvelopeLog::masked(const Json::Value& value)
{
    Json::Value copy = value;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            copy[i] = masked(value[i]);
    } else if (value.isObject()) {
        for (const std::string& name : value.getMemberNames())
            copy[name] = isCredential(name) ? Json::Value(kHidden) : masked(value[name]);
    }
    return copy;
}

QString EnvelopeLog::text(const QString& text, const Json::Value& value)
{
    const Json::Value hidden = masked(value);
    return hidden == value ? text : QString::fromStdString(hidden.toStyledString());
}
