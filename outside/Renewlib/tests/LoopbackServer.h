#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

// A one-route HTTP server on 127.0.0.1 that answers every request with the same reply, or
// never answers at all, or starts a reply it never ends. Runs on the test's event loop.
class LoopbackServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackServer)

public:
    explicit LoopbackServer(QObject* parent = nullptr);

    void setReply(int status, const QByteArray& body);
    void setSilent(bool silent);
    // The reply's head announces this Content-Length, but only the body set is sent and the
    // connection is held open.
    void setAnnouncedLength(qint64 length);
    // The reply is a chunked body without a Content-Length that begins with the body set and
    // goes on with filler as fast as the client takes it, up to `cap` bytes; it never ends.
    // The body set must not be empty: an empty chunk would end the reply.
    void setStreaming(qint64 cap);

    QString base() const;
    // Request targets as sent, e.g. "/version?app=x".
    QStringList targets() const { return m_targets; }
    // Body bytes handed to the connection, and whether the client has hung up.
    qint64 sent() const { return m_sent; }
    bool clientHungUp() const { return m_hungUp; }

private:
    void serve(QTcpSocket* socket);
    void stream(QTcpSocket* socket);

    QTcpServer m_server;
    QStringList m_targets;
    int m_status = 200;
    QByteArray m_body;
    bool m_silent = false;
    qint64 m_announced = -1;
    qint64 m_streamCap = -1;
    qint64 m_sent = 0;
    bool m_hungUp = false;
};
