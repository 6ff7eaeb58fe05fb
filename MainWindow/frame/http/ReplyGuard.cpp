#include "ReplyGuard.h"

#include <QNetworkReply>

namespace zr {

namespace {

constexpr char kStopProperty[] = "zr_reply_stop";

} // namespace

ReplyGuard::ReplyGuard(QNetworkReply* reply, int timeoutMs)
    : QObject(reply)
    , m_reply(reply)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(timeoutMs);
    connect(&m_silence, &QTimer::timeout, this, [this] { stop(Stop::TimedOut); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::announced);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::received);
    connect(reply, &QNetworkReply::uploadProgress, &m_silence, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::finished, &m_silence, &QTimer::stop);
    m_silence.start();
}

ReplyGuard::Stop ReplyGuard::stopOf(const QNetworkReply* reply)
{
    return reply->property(kStopProperty).value<Stop>();
}

// The first reason stays: an aborted reply may still report what it had received.
void ReplyGuard::stop(Stop reason)
{
    if (stopOf(m_reply) != Stop::None)
        return;
    m_silence.stop();
    m_reply->setProperty(kStopProperty, QVariant::fromValue(reason));
    m_reply->abort();
}

void ReplyGuard::announced()
{
    if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kReplyLimit)
        stop(Stop::TooLarge);
}

// The body waits in the reply until it has finished, so what is buffered is what came.
void ReplyGuard::received()
{
    if (m_reply->bytesAvailable() > kReplyLimit)
        stop(Stop::TooLarge);
    else
        m_silence.start();
}

} // namespace zr
