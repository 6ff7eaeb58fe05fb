#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

#include <functional>

// An HTTP/1.1 server on 127.0.0.1 (port of the system's choice) on the test's event loop. It
// records every request whole and answers with what the test scripts for it.
class TestHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestHttpServer)

public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Answer
    {
        enum class Kind {
            Whole,     // status and body with their length
            Silent,    // nothing, the connection kept open
            Close,     // the connection closed without an answer
            Announced, // a head announcing `announced` bytes, then nothing
            Streamed,  // `streamed` bytes without a length
        };
        Kind kind = Kind::Whole;
        int status = 200;
        QByteArray body;
        qint64 announced = 0;
        qint64 streamed = 0;

        static Answer whole(const QByteArray& body, int status = 200)
        {
            Answer answer;
            answer.body = body;
            answer.status = status;
            return answer;
        }
        static Answer of(Kind kind)
        {
            Answer answer;
            answer.kind = kind;
            return answer;
        }
        static Answer announcing(qint64 bytes)
        {
            Answer answer = of(Kind::Announced);
            answer.announced = bytes;
            return answer;
        }
        static Answer streaming(qint64 bytes)
        {
            Answer answer = of(Kind::Streamed);
            answer.streamed = bytes;
            return answer;
        }
    };
    using Script = std::function<Answer(const Request&)>;

    TestHttpServer();

    QByteArray url(const QByteArray& target = "/") const;
    void setScript(Script script) { m_script = std::move(script); }
    void setAnswer(const Answer& answer);
    const QList<Request>& requests() const { return m_requests; }
    // Hangs up on every client.
    void closeConnections();

private:
    void read(QTcpSocket* socket);
    static void send(QTcpSocket* socket, const Answer& answer);

    QTcpServer m_server;
    Script m_script;
    QList<Request> m_requests;
};
