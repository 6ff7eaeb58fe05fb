#include "LoopbackServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
{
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

QString LoopbackServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackServer::serve(QTcpSocket* socket)
{
    // A GET has no body: the request is whole once its head is.
    if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = socket->readAll().split('\n').first().split(' ');
    m_targets.append(QString::fromLatin1(requestLine.value(1)));
    if (m_silent)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Reply\r\n"
                  "Content-Type: application/json\r\n"
                  "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n"
                  "Connection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}
