#include "EnvelopeKey.h"

#include "AppData.h"
#include "Mgr.h"

#include <QObject>

#include <algorithm>

namespace {

constexpr int kVersion = 100;
constexpr int kKeyLength = 16;

bool isKey(const QString& text)
{
    return text.size() == kKeyLength
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

} // namespace

int envelopeVersion()
{
    return kVersion;
}

QString envelopeKey(int version)
{
    if (version != kVersion || !g_mgr || !g_mgr->appData)
        return QString();
    const QString key = g_mgr->appData->others(QStringLiteral("envelope_key"));
    return isKey(key) ? key : QString();
}

QString noEnvelopeKeyText()
{
    return QObject::tr("请求失败，未设置有效的请求加密密钥");
}
