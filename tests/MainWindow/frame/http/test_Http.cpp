/*
 * Sends requests through the manager to local test servers and checks both ends: what the server
 * recorded and what the caller got back. Blocking calls hand back an object that the test owns
 * through a unique_ptr. Asynchronous calls report to a Receiver by method name, and the test spins
 * the event loop until its reply pointer is set. The failure tests put broken answers through the
 * blocking calls and check the text that ResponseEnvelope makes of the reply, or the bytes that
 * are left.
 */
#include "FileServer.h"
#include "Http.h"
#include "HttpManager.h"
#include "Receiver.h"
#include "ResponseEnvelope.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TextPrinters.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Answer = TestHttpServer::Answer;

constexpr int kEventLimitMs = 10000;
// One byte more than 16 MiB: 16 * 1048576 + 1 = 16777217.
constexpr qint64 kPastLimit = (qint64(16) << 20) + 1;

TEST(HttpClient, FormPostCarriesContentTypeLengthAndBody)
{
    TestHttpServer server;
    zr::HttpManager manager;
    Receiver receiver;
    // In UTF-8 the two Chinese characters take three bytes each, so this body is 25 bytes but 21
    // characters long. Content-Length has to count bytes, and the plus, slash and equals signs
    // have to arrive as written, with no further encoding.
    const QByteArray body = "name=课程&result=ab+/c=";
    const QByteArray url = server.url("/form");

    std::unique_ptr<QNetworkReply> reply(manager.postWait(url.constData(), body.constData()));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    manager.post(url.constData(), body.constData(), &receiver, "finished");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.reply != nullptr; }, kEventLimitMs));

    ASSERT_EQ(server.requests().size(), 2);
    for (const TestHttpServer::Request& request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/form");
        EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.headers.value("content-length"), QByteArray::number(body.size()));
        EXPECT_EQ(request.body, body);
    }
}

TEST(HttpClient, BlockingGetReturnsTheBody)
{
    TestHttpServer server;
    server.setAnswer(Answer::whole("{\"lesson\": 1}"));
    zr::HttpManager manager;

    // The second argument is appended to the address as it stands, so the server sees
    // /list?page=2.
    std::unique_ptr<QNetworkReply> reply(manager.getWait(server.url("/list").constData(), "?page=2"));
    EXPECT_EQ(reply->readAll(), "{\"lesson\": 1}");
    std::unique_ptr<QByteArray> bytes(manager.getBytes(server.url("/list").constData()));
    EXPECT_EQ(*bytes, "{\"lesson\": 1}");

    // Fatal, because the lines below index the list.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/list?page=2");
    EXPECT_EQ(server.requests()[1].target, "/list");
}

TEST(HttpClient, BlockingRepliesOutliveTheirRequestObject)
{
    TestHttpServer server;
    server.setAnswer(Answer::whole("kept"));
    zr::HttpManager manager;

    // Read only after the second request below has run, so the reply must not be destroyed along
    // with the object that made it.
    std::unique_ptr<QNetworkReply> reply(manager.getWait(server.url().constData(), ""));
    std::unique_ptr<QByteArray> next(manager.getBytes(server.url().constData())); // deletes the done first object
    EXPECT_EQ(reply->readAll(), "kept");
    EXPECT_EQ(*next, "kept");
}

TEST(HttpClient, AsynchronousGetReportsProgressThenCompletionByQueuedCalls)
{
    TestHttpServer server;
    server.setAnswer(Answer::whole("0123456789"));
    zr::HttpManager manager;
    Receiver receiver;

    manager.get(server.url("/picture").constData(), &receiver, "finished", "progress");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.reply != nullptr; }, kEventLimitMs));

    // Fatal, as the index size() - 2 below needs two entries. The number of progress calls may
    // vary; the test fixes only the last one, 10 of 10 bytes, directly before the completion.
    ASSERT_GE(receiver.calls.size(), 2);
    EXPECT_EQ(receiver.calls.last(), "finished");
    EXPECT_EQ(receiver.calls[receiver.calls.size() - 2], "progress 10/10");
    EXPECT_TRUE(receiver.everyCallQueued) << receiver.calls.join(", ").toStdString();
    EXPECT_EQ(static_cast<QNetworkReply*>(receiver.reply)->readAll(), "0123456789");
}

TEST(HttpClient, RequestObjectIsDeletedAtTheNextRequestOnceHandedOverAndDone)
{
    TestHttpServer server;
    zr::HttpManager manager;
    Receiver first;
    Receiver second;
    manager.get(server.url("/first").constData(), "", &first, "finished");
    // Request objects are children of the manager, which is how the test gets hold of one.
    const QList<zr::Http*> objects = manager.findChildren<zr::Http*>();
    ASSERT_EQ(objects.size(), 1);
    zr::Http* firstObject = objects.first();
    QSignalSpy destroyed(firstObject, &QObject::destroyed);

    // A request made while the first reply is being handed over leaves the first object alone.
    bool doneAtHandOver = true;
    first.onFinished = [&] {
        doneAtHandOver = firstObject->isDone();
        manager.get(server.url("/second").constData(), "", &second, "finished");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.reply != nullptr; }, kEventLimitMs));
    // The flag starts as true, so this also fails if the callback never ran.
    EXPECT_FALSE(doneAtHandOver);
    // Fatal, because the wait below calls isDone() on the first object, which must still exist.
    // After the third request only the spy may be used.
    ASSERT_EQ(destroyed.count(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return firstObject->isDone(); }, kEventLimitMs));
    EXPECT_EQ(destroyed.count(), 0);
    std::unique_ptr<QByteArray> third(manager.getBytes(server.url("/third").constData()));
    EXPECT_EQ(destroyed.count(), 1);
}

// Every way a request can fail on the network ends it, and the envelope names it.
class HttpFailure : public testing::Test
{
protected:
    // Port 0 lets the system choose a free port. Closing the listener gives it up again, so a
    // connection to it is refused.
    static QByteArray refusingUrl()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        return "http://127.0.0.1:" + QByteArray::number(port) + "/";
    }

    // An HTTPS server whose certificate nobody vouches for.
    QByteArray untrustedUrl()
    {
        const std::string folder = (TestEnvironment::root() + "/tls").toStdString();
        QDir().mkpath(QString::fromStdString(folder));
        QFile file(QString::fromStdString(folder + "/reply.json"));
        file.open(QIODevice::WriteOnly);
        file.write("{}");
        file.close();
        std::string error;
        EXPECT_TRUE(zr::fixtures::writeSelfSignedCertificate(folder + "/cert.pem", folder + "/key.pem", &error)) << error;
        // Kept in the fixture, since the server has to be running after this function has returned
        // its address.
        m_tls = std::make_unique<zr::fixtures::FileServer>(folder, folder + "/cert.pem", folder + "/key.pem");
        EXPECT_NE(m_tls->start(), 0);
        return QByteArray::fromStdString(m_tls->url("reply.json"));
    }

    TestHttpServer m_server;
    std::unique_ptr<zr::fixtures::FileServer> m_tls;
};

TEST_F(HttpFailure, EndsTheRequestWithItsText)
{
    struct Case
    {
        const char* what;
        Answer answer;
        // Called only when its row runs, so the TLS server starts for the certificate row alone.
        std::function<QByteArray()> url;
        QString text;
    };
    const auto loopback = [this] { return m_server.url(); };
    // The 203 in the HTTP status row is Qt's ContentNotFoundError, the code QNetworkReply gives
    // for a 404.
    const Case cases[] = {
        {"refused connection", {}, &refusingUrl, "请求失败，服务器拒绝请求"},
        {"connection closed without an answer", Answer::of(Answer::Kind::Close), loopback, "请求失败，网络正忙，请重试"},
        {"a server that never answers", Answer::of(Answer::Kind::Silent), loopback, "请求超时，请求失败"},
        {"an HTTP error status", Answer::whole("{}", 404), loopback, "请求失败,未知错误 203"},
        {"a certificate nobody vouches for", {}, [this] { return untrustedUrl(); }, "请求失败，服务器的安全证书未通过校验"},
        {"a length past the limit announced", Answer::announcing(kPastLimit), loopback, "请求失败，服务器返回的数据过大"},
        {"a body past the limit without a length", Answer::streaming(kPastLimit), loopback, "请求失败，服务器返回的数据过大"},
    };
    for (const Case& c : cases) {
        m_server.setAnswer(c.answer);
        zr::HttpManager manager;
        manager.setTimeoutMs(300);
        // Should a limit fail to end a silent request, the server hangs up after a while, so the
        // row fails with another text instead of hanging.
        QTimer hangUp;
        hangUp.setSingleShot(true);
        QObject::connect(&hangUp, &QTimer::timeout, &m_server, [this] {
            m_server.setAnswer(Answer::of(Answer::Kind::Close));
            m_server.closeConnections();
        });
        hangUp.start(kEventLimitMs);

        std::unique_ptr<QNetworkReply> reply(manager.getWait(c.url().constData(), ""));
        const ResponseEnvelope envelope(reply.get());
        EXPECT_FALSE(envelope.ok) << c.what;
        EXPECT_EQ(envelope.errorText, c.text) << c.what;
        EXPECT_EQ(envelope.logText, c.text) << c.what;
        // Drops a connection the row left open, such as the silent one, before the next row sets
        // its answer.
        m_server.closeConnections();
    }
}

TEST_F(HttpFailure, StoppedRepliesGiveNoBytes)
{
    m_server.setAnswer(Answer::announcing(kPastLimit));
    zr::HttpManager manager;
    manager.setTimeoutMs(300);
    // A stopped request still yields an array object with nothing in it, not a null pointer.
    std::unique_ptr<QByteArray> bytes(manager.getBytes(m_server.url().constData()));
    EXPECT_TRUE(bytes->isEmpty());
}

} // namespace
