#include "Renewlib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

namespace {

const QString kTitle = QStringLiteral("提示");
const QString kConfirm = QStringLiteral("确认");
const QString kIgnore = QStringLiteral("忽略更新");
const QString kNewestText = QStringLiteral("当前已经是最新版本！");
const QString kNotConfiguredText = QStringLiteral("未配置更新服务器，无法检查更新。");
const QString kTimeoutText = QStringLiteral("连接更新服务器超时，请稍后再试。");
const QString kRefusedText = QStringLiteral("更新服务器拒绝了连接，请稍后再试。");
const QString kTlsText = QStringLiteral("无法与更新服务器建立安全连接。");
const QString kHttpErrorText = QStringLiteral("更新服务器返回了错误（HTTP %1），请稍后再试。");
const QString kNoConnectionText = QStringLiteral("无法连接更新服务器，请检查网络。");
const QString kMalformedText = QStringLiteral("更新服务器的回复无法识别。");
const QString kTooLargeText = QStringLiteral("更新服务器的回复过大。");
const QString kNewerText = QStringLiteral("发现新版本 %1（当前版本 %2）。");

// Set on a reply that was aborted because its body is past Renewlib::kReplyLimit.
constexpr char kTooLargeProperty[] = "renewlib_too_large";

bool isTooLarge(const QNetworkReply& reply)
{
    return reply.property(kTooLargeProperty).toBool();
}

// Aborts the reply as soon as its announced length or what it has received is past the limit,
// so that a huge or endless body is never held.
void boundReply(QNetworkReply* reply)
{
    const auto stop = [reply] {
        if (isTooLarge(*reply))
            return;
        reply->setProperty(kTooLargeProperty, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
            > Renewlib::kReplyLimit)
            stop();
    });
    // The body waits in the reply until the check reads it, so what is buffered is what came.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, stop] {
        if (reply->bytesAvailable() > Renewlib::kReplyLimit)
            stop();
    });
}

// The platform's text cut to a readable length, never between the halves of a character.
QString readable(const QString& text)
{
    if (text.size() <= Renewlib::kNotesLimit)
        return text;
    qsizetype cut = Renewlib::kNotesLimit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// Empty when the server is no http:// or https:// address.
QUrl versionUrl(const QString& server, const QString& appname)
{
    QUrl url(server.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        return {};
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String("/version"));
    url.setQuery(QLatin1String("app=") + QString::fromLatin1(QUrl::toPercentEncoding(appname)));
    url.setFragment({});
    return url;
}

// Null unless the whole text is dotted numbers.
QVersionNumber strictVersion(const QString& text)
{
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &end);
    return end == text.size() ? version : QVersionNumber();
}

bool isNewer(const QVersionNumber& offered, const QString& installed)
{
    return QVersionNumber::compare(offered.normalized(),
                                   QVersionNumber::fromString(installed).normalized()) > 0;
}

// The user's text for a transfer that did not bring a whole 200 reply; empty when it did.
QString transferFailure(const QNetworkReply& reply)
{
    // An error status says more than its body's size; the body of one is never read.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isTooLarge(reply))
        return status != 0 && status != 200 ? kHttpErrorText.arg(status) : kTooLargeText;
    switch (reply.error()) {
    case QNetworkReply::OperationCanceledError:
        return kTimeoutText;
    case QNetworkReply::ConnectionRefusedError:
        return kRefusedText;
    case QNetworkReply::SslHandshakeFailedError:
        return kTlsText;
    default:
        break;
    }
    if (status != 0 && status != 200)
        return kHttpErrorText.arg(status);
    return reply.error() == QNetworkReply::NoError ? QString() : kNoConnectionText;
}

struct PlatformAnswer
{
    QString failure;
    QString version;
    QString notes;
};

PlatformAnswer readAnswer(QNetworkReply& reply)
{
    if (const QString failure = transferFailure(reply); !failure.isEmpty())
        return {failure, {}, {}};
    const QJsonObject body = QJsonDocument::fromJson(reply.readAll()).object();
    const QJsonValue version = body.value(QLatin1String("version"));
    if (!version.isString() || strictVersion(version.toString()).isNull())
        return {kMalformedText, {}, {}};
    return {{}, version.toString(), body.value(QLatin1String("notes")).toString()};
}

} // namespace

Renewlib::Renewlib(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void Renewlib::init(const QString& appname, const QString& version, const QString& server,
                    bool /*ignore*/, IgnoreCallback callback, void* user)
{
    m_appname = appname;
    m_version = version;
    m_server = server;
    m_callback = callback;
    m_user = user;
}

void Renewlib::setPrompt(Prompt prompt)
{
    m_prompt = std::move(prompt);
}

void Renewlib::setTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

void Renewlib::checkUpdate()
{
    if (m_busy)
        return;
    m_busy = true;
    const QUrl url = versionUrl(m_server, m_appname);
    if (url.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { tell(Outcome::NotConfigured, kNotConfiguredText); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    boundReply(reply);
    // A whole-answer deadline, so that a server sending a byte now and then cannot hold it.
    QTimer::singleShot(m_timeoutMs, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answer(reply); });
}

void Renewlib::answer(QNetworkReply* reply)
{
    reply->deleteLater();
    const PlatformAnswer platform = readAnswer(*reply);
    if (!platform.failure.isEmpty())
        tell(Outcome::Unreachable, platform.failure);
    else if (isNewer(strictVersion(platform.version), m_version))
        offerNewerVersion(platform.version, platform.notes);
    else
        tell(Outcome::AlreadyNewest, kNewestText);
}

void Renewlib::offerNewerVersion(const QString& version, const QString& notes)
{
    if (m_prompt) {
        QString text = kNewerText.arg(readable(version), m_version);
        if (!notes.isEmpty())
            text += QLatin1String("\n\n") + readable(notes);
        const QStringList buttons{kConfirm, kIgnore};
        const bool ignore = m_prompt(kTitle, text, buttons) == buttons.indexOf(kIgnore);
        if (m_callback)
            m_callback(m_user, ignore);
    }
    finish(Outcome::NewerVersion);
}

void Renewlib::tell(Outcome outcome, const QString& text)
{
    if (m_prompt)
        m_prompt(kTitle, text, {kConfirm});
    finish(outcome);
}

void Renewlib::finish(Outcome outcome)
{
    m_busy = false;
    emit checkFinished(outcome);
}
