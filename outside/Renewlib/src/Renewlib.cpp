#include "Renewlib.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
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
const QString kNewerText = QStringLiteral("发现新版本 %1（当前版本 %2）。");

int showMessageBox(const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // The notes come from the platform: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons)
        added.append(box.addButton(label, QMessageBox::AcceptRole));
    if (!added.isEmpty())
        box.setEscapeButton(added.first());
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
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
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
    , m_prompt(showMessageBox)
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
    QString text = kNewerText.arg(version, m_version);
    if (!notes.isEmpty())
        text += QLatin1String("\n\n") + notes;
    const QStringList buttons{kConfirm, kIgnore};
    const bool ignore = m_prompt(kTitle, text, buttons) == buttons.indexOf(kIgnore);
    if (m_callback)
        m_callback(m_user, ignore);
    finish(Outcome::NewerVersion);
}

void Renewlib::tell(Outcome outcome, const QString& text)
{
    m_prompt(kTitle, text, {kConfirm});
    finish(outcome);
}

void Renewlib::finish(Outcome outcome)
{
    m_busy = false;
    emit checkFinished(outcome);
}
