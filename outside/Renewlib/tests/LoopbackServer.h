#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

// A one-route HTTP server on 127.0.0.1 that answers every request with the same reply, or
// never answers at all. Runs on the test's event loop.
class LoopbackServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackServer)

public:
    explicit LoopbackServer(QObject* parent = nullptr);

    void setReply(int status, const QByteArray& body);
    void setSilent(bool silent);

    QString base() const;
    // Request targets as sent, e.g. "/version?app=x".
    QStringList targets() const { return m_targets; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QStringList m_targets;
    int m_status = 200;
    QByteArray m_body;
    bool m_silent = false;
};
