/*
 * Speaks just enough HTTP over QTcpServer for one client request per connection. serve() runs on
 * readyRead, records the request's target and then, by the values set beforehand, stays silent,
 * sends a complete reply, sends a head whose length the body does not meet, or starts a chunked
 * body that stream() carries on. The settings are read as a request is served, so they must be set
 * before it arrives.
 */
#include "LoopbackServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port; base() reads it back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    });
}

void LoopbackServer::setReply(int status, const QByteArray& body)
{
    m_status = status;
    m_body = body;
}

void LoopbackServer::setSilent(bool silent)
{
    m_silent = silent;
}

void LoopbackServer::setAnnouncedLength(qint64 length)
{
    m_announced = length;
}

void LoopbackServer::setStreaming(qint64 cap)
{
    m_streamCap = cap;
}

QString LoopbackServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// peek() leaves the bytes in the socket, so a head that arrives in pieces is looked at again,
// whole, on the next readyRead.
void LoopbackServer::serve(QTcpSocket* socket)
{
    // A GET has no body: the request is whole once its head is.
    if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = socket->readAll().split('\n').first().split(' ');
    m_targets.append(QString::fromLatin1(requestLine.value(1)));
    if (m_silent)
        return;
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Reply\r\n"
                            "Content-Type: application/json\r\n";
    if (m_streamCap < 0 && m_announced < 0) {
        socket->write(head + "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n"
                      "Connection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
        return;
    }
    // The server never ends these replies: only the client closes the connection.
    connect(socket, &QTcpSocket::disconnected, this, [this] { m_hungUp = true; });
    // Counts body bytes only, without the chunk framing.
    m_sent = m_body.size();
    if (m_announced >= 0) {
        socket->write(head + "Content-Length: " + QByteArray::number(m_announced) + "\r\n\r\n"
                      + m_body);
        return;
    }
    socket->write(head + "Transfer-Encoding: chunked\r\n\r\n"
                  + QByteArray::number(m_body.size(), 16) + "\r\n" + m_body + "\r\n");
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
}

// Writes only as the connection drains, so the stream goes as fast as the client takes it.
void LoopbackServer::stream(QTcpSocket* socket)
{
    constexpr qint64 kChunk = 16 << 10;
    // At the cap the loop stops without writing the zero-size chunk that would end the body, so
    // the client goes on waiting.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kChunk
           && m_sent < m_streamCap) {
        const qint64 size = qMin(kChunk, m_streamCap - m_sent);
        socket->write(QByteArray::number(size, 16) + "\r\n" + QByteArray(size, ' ') + "\r\n");
        m_sent += size;
    }
}
