#include "Http.h"

#include "ReplyGuard.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace zr {

namespace {

constexpr int kHandOverMs = 500;
constexpr int kReleaseMs = 1000;

QString text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

Http::Http(int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_timeoutMs(timeoutMs)
    , m_network(new QNetworkAccessManager(this))
{
}

QNetworkReply* Http::postWait(const char* url, const char* body)
{
    return wait(sendPost(url, body));
}

QNetworkReply* Http::getWait(const char* url, const char* query)
{
    return wait(sendGet(text(url) + text(query)));
}

QByteArray* Http::getBytes(const char* url)
{
    QNetworkReply* reply = wait(sendGet(text(url)));
    auto* bytes = new QByteArray;
    if (ReplyGuard::stopOf(reply) == ReplyGuard::Stop::None)
        *bytes = reply->readAll();
    delete reply;
    return bytes;
}

void Http::post(const char* url, const char* body, QObject* receiver, const char* finishedMethod)
{
    follow(sendPost(url, body), receiver, finishedMethod, nullptr);
}

void Http::get(const char* url, const char*, QObject* receiver, const char* finishedMethod)
{
    follow(sendGet(text(url)), receiver, finishedMethod, nullptr);
}

void Http::get(const char* url, QObject* receiver, const char* finishedMethod, const char* progressMethod)
{
    follow(sendGet(text(url)), receiver, finishedMethod, progressMethod);
}

void Http::releaseLater()
{
    QTimer::singleShot(kReleaseMs, this, &Http::slot_delay_finished);
}

void Http::slot_progress(qint64 received, qint64 total)
{
    if (m_receiver && !m_progressMethod.isEmpty())
        QMetaObject::invokeMethod(m_receiver, m_progressMethod.toUtf8().constData(), Qt::QueuedConnection,
                                  Q_ARG(qint64, received), Q_ARG(qint64, total));
}

void Http::slot_finished()
{
    if (!m_receiver || m_finishedMethod.isEmpty())
        return;
    QMetaObject::invokeMethod(m_receiver, m_finishedMethod.toUtf8().constData(), Qt::QueuedConnection,
                              Q_ARG(void*, m_reply));
    QTimer::singleShot(kHandOverMs, this, &Http::slot_delay_finished);
}

void Http::slot_delay_finished()
{
    m_receiver = nullptr;
    m_done = true;
}

QNetworkReply* Http::sendPost(const char* url, const char* body)
{
    const QByteArray bytes = text(body).toUtf8();
    QNetworkRequest request(QUrl(text(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    return m_network->post(request, bytes);
}

QNetworkReply* Http::sendGet(const QString& url)
{
    return m_network->get(QNetworkRequest(QUrl(url)));
}

// Guarded after this object's own connections, so that a reply stopped while it reports its
// progress still reports that progress before its completion.
void Http::guard(QNetworkReply* reply)
{
    new ReplyGuard(reply, m_timeoutMs);
}

// The reply leaves the network manager, which ends with this object, for its caller.
QNetworkReply* Http::wait(QNetworkReply* reply)
{
    guard(reply);
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(m_network, &QNetworkAccessManager::finished, &loop, [&loop, reply](QNetworkReply* done) {
            if (done == reply)
                loop.quit();
        });
        loop.exec();
    }
    m_done = true;
    reply->setParent(nullptr);
    return reply;
}

void Http::follow(QNetworkReply* reply, QObject* receiver, const char* finishedMethod, const char* progressMethod)
{
    m_reply = reply;
    m_receiver = receiver;
    m_finishedMethod = text(finishedMethod);
    m_progressMethod = text(progressMethod);
    connect(reply, &QNetworkReply::finished, this, &Http::slot_finished);
    connect(reply, &QNetworkReply::downloadProgress, this, &Http::slot_progress);
    guard(reply);
}

} // namespace zr
