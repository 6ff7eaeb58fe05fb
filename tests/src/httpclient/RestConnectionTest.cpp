// The REST connection and the upload against a loopback server that records what it receives.
#include "EchoServer.h"
#include "FileServer.h"
#include "Received.h"
#include "RestConnection.h"
#include "ZrNet.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

using ZR_Client::RestConnection;
using ZR_Client::RestResponse;
using ZR_Client::ZrNet;

namespace {

// A loopback port that nothing listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Counts the upload's progress calls; the record is its own first part, as upload() hands it back.
struct UploadProgressCounter : ZR_Client::UploadProgress {
    UploadProgressCounter()
    {
        progress = [](void* user, double, double, double, double) {
            ++static_cast<UploadProgressCounter*>(static_cast<ZR_Client::UploadProgress*>(user))->calls;
            return 0;
        };
    }
    int calls = 0;
};

class Rest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(server.baseUrl().empty()); }
    EchoServer server;
};

TEST_F(Rest, RequestsCarryTheDefaultOrTheCustomUserAgent)
{
    for (const std::string custom : {"", "ZrPlayer/1.0 (lessons)"}) {
        ZrNet net(server.baseUrl());
        net.setUserAgent(custom);
        EXPECT_EQ(net.get("/echo").code, 200);
        EXPECT_EQ(server.last().headers["User-Agent"], custom.empty() ? "restclient-cpp/M4_RESTCLIENT_VERSION" : custom);
    }
}

TEST_F(Rest, AProxyWithoutAnHttpSchemeGetsOne)
{
    struct Case {
        std::string given, stored;
    };
    for (const Case& c : {Case{"10.0.0.1:3128", "http://10.0.0.1:3128"}, Case{"https://proxy:443", "https://proxy:443"},
                          Case{"HTTP://PROXY:80", "HTTP://PROXY:80"}, Case{"hTtP://p:1", "hTtP://p:1"},
                          Case{"socks5://p:1", "http://socks5://p:1"}, Case{"", ""}}) {
        RestConnection connection(server.baseUrl());
        connection.setProxy(c.given);
        EXPECT_EQ(connection.info().proxy, c.stored) << c.given;
    }
}

TEST_F(Rest, ResponseHeadersLoseTheirBlanksAndTheStatusLineIsPresent)
{
    RestConnection connection(server.baseUrl());
    const RestResponse response = connection.get("/echo");
    EXPECT_EQ(response.code, 200);
    EXPECT_EQ(response.body, "echo");
    EXPECT_EQ(response.headers.at("X-Spaced"), "padded value");
    EXPECT_EQ(response.headers.at("HTTP/1.1 200 OK"), "present");
    EXPECT_EQ(response.headers.count(""), 0u) << "the empty line after the headers adds nothing";
}

TEST_F(Rest, SendsItsHeadersAndBasicAuthentication)
{
    RestConnection connection(server.baseUrl());
    connection.setHeaders({{"X-Course", "old"}, {"X-Lesson", "7"}});
    connection.appendHeader("X-Course", "12");
    connection.setBasicAuth("student", "pass word");
    connection.get("/echo");
    const auto headers = server.last().headers;
    EXPECT_EQ(headers.at("X-Course"), "12");
    EXPECT_EQ(headers.at("X-Lesson"), "7");
    EXPECT_EQ(headers.at("Authorization"), "Basic c3R1ZGVudDpwYXNzIHdvcmQ="); // student:pass word
}

TEST_F(Rest, TheOptionsOfOneRequestDoNotReachTheNext)
{
    const std::string withZero("a\0b", 3);
    struct Case {
        std::string method;
        std::function<RestResponse(RestConnection&)> request;
        std::string body; // what the server receives
    };
    const std::vector<Case> cases{
        {"POST", [&](RestConnection& c) { return c.post("/echo", withZero); }, withZero},
        {"PUT", [&](RestConnection& c) { return c.put("/echo", "lesson notes"); }, "lesson notes"},
        {"DELETE", [](RestConnection& c) { return c.del("/echo"); }, ""},
        {"HEAD", [](RestConnection& c) { return c.head("/echo"); }, ""},
    };
    RestConnection connection(server.baseUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.request(connection).code, 200);
        EXPECT_EQ(server.last().method, c.method);
        EXPECT_EQ(server.last().body, c.body);

        const RestResponse next = connection.get("/echo");
        EXPECT_EQ(server.last().method, "GET");
        EXPECT_EQ(server.last().body, "");
        EXPECT_EQ(next.body, "echo");
    }
}

TEST_F(Rest, RedirectsAreFollowedWithinTheirLimitAndTimed)
{
    RestConnection connection(server.baseUrl());
    EXPECT_EQ(connection.get("/hop/2").code, 302) << "not followed by default";
    connection.setFollowRedirects(true);
    const RestResponse followed = connection.get("/hop/2");
    EXPECT_EQ(followed.code, 200);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(connection.info().lastRequest.redirectCount, 2);
    EXPECT_GT(connection.info().lastRequest.totalTime, 0.0);

    connection.setFollowRedirects(true, 1);
    const RestResponse limited = connection.get("/hop/2");
    EXPECT_EQ(limited.code, 47);
    EXPECT_EQ(limited.body, "Number of redirects hit maximum amount");

    connection.setFollowRedirects(true);
    const RestResponse toFile = connection.get("/to-file");
    EXPECT_EQ(toFile.code, 1);
    EXPECT_EQ(toFile.body, "Unsupported protocol");
}

TEST_F(Rest, AnUnreachableHostAndATimeoutAreReportedInTheResponse)
{
    RestConnection unreachable("http://127.0.0.1:" + std::to_string(closedPort()));
    const RestResponse refused = unreachable.get("/echo");
    EXPECT_EQ(refused.code, 7);
    EXPECT_EQ(refused.body, "Couldn't connect to server");

    RestConnection connection(server.baseUrl());
    connection.setTimeout(1);
    const RestResponse late = connection.get("/hold");
    EXPECT_EQ(late.code, 28);
    EXPECT_EQ(late.body, "Operation Timeout.");
}

TEST(RestTls, TheHostNameIsCheckedUnlessTurnedOff)
{
    const std::string folder = makeTempFolder();
    const std::string cert = folder + "/cert.pem";
    const std::string key = folder + "/key.pem";
    std::string error;
    ASSERT_TRUE(zr::fixtures::writeSelfSignedCertificate(cert, key, &error)) << error;
    EchoServer server(cert, key);
    ASSERT_FALSE(server.baseUrl().empty());
    const std::string port = server.baseUrl().substr(server.baseUrl().rfind(':'));

    ZrNet byAddress(server.baseUrl());
    byAddress.setCaInfoFile(cert);
    EXPECT_EQ(byAddress.get("/echo").code, 200);

    ZrNet byName("https://localhost" + port); // the certificate names 127.0.0.1 only
    byName.setCaInfoFile(cert);
    EXPECT_EQ(byName.get("/echo").code, 60);
    byName.setVerifyHost(true);
    EXPECT_EQ(byName.get("/echo").code, 60);
    byName.setVerifyHost(false);
    EXPECT_EQ(byName.get("/echo").code, 200);
    std::filesystem::remove_all(folder);
}

TEST_F(Rest, AnUploadPostsTheFileAsPartFile1)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "/notes.txt";
    std::ofstream(path) << "my lesson notes";
    UploadProgressCounter progress;
    bool ok = false;
    EXPECT_EQ(ZrNet::upload(server.baseUrl() + "/upload", &progress, path, "课堂笔记.txt", &ok), "stored");
    EXPECT_TRUE(ok);
    const auto files = server.last().files;
    ASSERT_EQ(files.count("file1"), 1u);
    EXPECT_EQ(files.at("file1").first, "课堂笔记.txt");
    EXPECT_EQ(files.at("file1").second, "my lesson notes");
    EXPECT_GT(progress.calls, 0);

    ZrNet::clearLastError();
    bool unreachableOk = true;
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort()) + "/upload";
    EXPECT_EQ(ZrNet::upload(unreachable, &progress, path, "notes.txt", &unreachableOk), "");
    EXPECT_FALSE(unreachableOk);
    EXPECT_EQ(ZrNet::lastError(), "upload err: Couldn't connect to server");
    std::filesystem::remove_all(folder);
}

} // namespace
