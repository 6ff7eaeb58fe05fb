/*
 * Accepts local connections, collects each request until it is complete, records it and sends the
 * answer that the current script gives. All of it runs through signals, so the test's event loop
 * must be running for a client to get an answer.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>

TestHttpServer::TestHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The server is a member and not a child object, so closeConnections() finds the
            // sockets only once they are children of this object.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
    // A default answer, status 200 with an empty body, means a script is set from the start.
    setAnswer({});
}

QByteArray TestHttpServer::url(const QByteArray& target) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + target;
}

void TestHttpServer::setAnswer(const Answer& answer)
{
    m_script = [answer](const Request&) { return answer; };
}

void TestHttpServer::closeConnections()
{
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->abort();
}

// The request is taken once its head and the body its length announces have arrived.
void TestHttpServer::read(QTcpSocket* socket)
{
    // Peeking leaves the bytes in the socket, so a request that arrives in pieces is looked at
    // again from its start at the next readyRead.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes.
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line after the head. With the head ending at 60 and a length of 10,
    // nothing happens before 74 bytes are there.
    if (data.size() < headEnd + 4 + length)
        return;
    request.body = data.mid(headEnd + 4, length);
    socket->read(headEnd + 4 + length);
    m_requests.append(request);
    send(socket, m_script(request));
}

void TestHttpServer::send(QTcpSocket* socket, const Answer& answer)
{
    const QByteArray status = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
    switch (answer.kind) {
    case Answer::Kind::Whole:
        socket->write(status + "Content-Length: " + QByteArray::number(answer.body.size())
                      + "\r\nConnection: close\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
        break;
    case Answer::Kind::Silent:
        break;
    case Answer::Kind::Close:
        socket->disconnectFromHost();
        break;
    case Answer::Kind::Announced:
        // A single byte of the announced body is sent and the connection stays open, so the client
        // keeps waiting for the rest.
        socket->write(status + "Content-Length: " + QByteArray::number(answer.announced) + "\r\n\r\n{");
        break;
    case Answer::Kind::Streamed:
        // The chunk size is written in hexadecimal, so 1000 bytes are announced as 3e8. No closing
        // chunk follows, so the body never ends for the client.
        socket->write(status + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(answer.streamed, 16)
                      + "\r\n" + QByteArray(answer.streamed, ' '));
        break;
    }
}
