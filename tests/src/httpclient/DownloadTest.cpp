// Downloads from the loopback file server: whole and resumed, offsets, error statuses, the head
// hook, stopping, redirects, refused schemes, TLS trust and several downloads at once.
#include "FileServer.h"
#include "MediaFixtures.h"
#include "Received.h"
#include "ZrNet.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

using ZR_Client::ZrNet;
using zr::fixtures::FileServer;

namespace {

constexpr std::size_t kFileSize = 3 * 1024 * 1024 + 7;
constexpr char kAborted[] = "download err: Operation was aborted by an application callback";
constexpr char kUnsupported[] = "download err: Unsupported protocol";

class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new std::string(makeTempFolder());
        ASSERT_TRUE(zr::fixtures::writeRandomBytes(*folder + "/lesson.bin", kFileSize, 7));
        content = new std::string(readFile(*folder + "/lesson.bin"));
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder);
        delete folder;
        delete content;
    }
    void SetUp() override
    {
        ASSERT_GT(server.start(), 0);
        ZrNet::clearLastError();
    }

    static std::string* folder;
    static std::string* content;
    FileServer server{*folder};
};

std::string* Download::folder = nullptr;
std::string* Download::content = nullptr;

TEST_F(Download, WholeAndResumedAfterACutAreByteExact)
{
    Received whole;
    ASSERT_TRUE(ZrNet::download(server.url("lesson.bin"), whole.callbacks(), 0, 0)) << ZrNet::lastError();
    EXPECT_TRUE(whole.bytes == *content);

    const std::size_t cut = 1024 * 1024 + 3;
    server.setCutAfter("lesson.bin", cut);
    Received first;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), first.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), "download err: Transferred a partial file");
    ASSERT_EQ(first.bytes.size(), cut);

    server.clearFaults();
    Received rest;
    ASSERT_TRUE(ZrNet::download(server.url("lesson.bin"), rest.callbacks(), 0, cut)) << ZrNet::lastError();
    EXPECT_EQ(server.lastRange(), "bytes=" + std::to_string(cut) + "-");
    ASSERT_EQ(rest.heads.size(), 1u);
    EXPECT_EQ(rest.heads[0].status, 206);
    EXPECT_EQ(rest.heads[0].rangeFirst, static_cast<int64_t>(cut));
    EXPECT_EQ(rest.heads[0].completeLength, static_cast<int64_t>(kFileSize));
    EXPECT_TRUE(first.bytes + rest.bytes == *content);
}

TEST_F(Download, OffsetsAreAddedBeforeTheResumeTest)
{
    struct Case {
        int64_t offset, extraOffset;
        std::string range; // what the server receives
        std::size_t from;  // first byte delivered
    };
    for (const Case& c : {Case{0, 0, "", 0}, Case{-5, 10, "bytes=5-", 5}, Case{10, -10, "", 0}, Case{-3, 0, "", 0}}) {
        SCOPED_TRACE(std::to_string(c.offset) + ", " + std::to_string(c.extraOffset));
        Received received;
        ASSERT_TRUE(ZrNet::download(server.url("lesson.bin"), received.callbacks(), c.offset, c.extraOffset));
        EXPECT_EQ(server.lastRange(), c.range);
        EXPECT_TRUE(received.bytes == content->substr(c.from));
    }
}

TEST_F(Download, AResumeAboveFourGiBReachesTheServerUnchanged)
{
    const int64_t threeGiB = int64_t(3) << 30;
    const int64_t twoGiB = int64_t(2) << 30;
    Received received;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), received.callbacks(), threeGiB, twoGiB));
    EXPECT_EQ(server.lastRange(), "bytes=5368709120-");
    EXPECT_EQ(ZrNet::lastError(), "download err: HTTP status 416") << "the file is smaller than the offset";
    ASSERT_EQ(received.heads.size(), 1u);
    EXPECT_EQ(received.heads[0].rangeFirst, -1);
    EXPECT_EQ(received.heads[0].completeLength, static_cast<int64_t>(kFileSize)) << "from \"bytes */SIZE\"";
}

TEST_F(Download, AnErrorStatusFailsNamingItAndDeliversNothingOfItsBody)
{
    for (int status : {403, 404, 416, 500}) {
        SCOPED_TRACE(status);
        server.setStatus("lesson.bin", status, "an error page of the server");
        Received received;
        EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), received.callbacks(), 0, 0));
        EXPECT_EQ(ZrNet::lastError(), "download err: HTTP status " + std::to_string(status));
        EXPECT_EQ(received.bytes, "");
        ASSERT_EQ(received.heads.size(), 1u) << "the hook sees the status too";
        EXPECT_EQ(received.heads[0].status, status);
    }
    server.setStatus("lesson.bin", 404, "");
    Received empty;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), empty.callbacks(), 0, 0)) << "also without a body";
    EXPECT_EQ(ZrNet::lastError(), "download err: HTTP status 404");
}

TEST_F(Download, TheHeadHookSeesTheFinalResponseBeforeItsFirstByte)
{
    server.setRedirect("moved.bin", server.url("lesson.bin"));
    struct Case {
        int64_t resumeAt;
        long status;
        int64_t rangeFirst, completeLength;
    };
    for (const Case& c : {Case{5, 206, 5, int64_t(kFileSize)}, Case{0, 200, -1, -1}}) {
        SCOPED_TRACE(c.status);
        Received received;
        ASSERT_TRUE(ZrNet::download(server.url("moved.bin"), received.callbacks(), 0, c.resumeAt));
        ASSERT_EQ(received.heads.size(), 1u);
        EXPECT_EQ(received.heads[0].status, c.status);
        EXPECT_EQ(received.heads[0].rangeFirst, c.rangeFirst);
        EXPECT_EQ(received.heads[0].completeLength, c.completeLength);
        EXPECT_EQ(received.bytesAtHead, 0u);
        EXPECT_TRUE(received.bytes == content->substr(c.resumeAt));
    }

    Received refusing;
    refusing.acceptHead = false;
    EXPECT_FALSE(ZrNet::download(server.url("moved.bin"), refusing.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), "download err: response refused (HTTP status 200)");
    EXPECT_EQ(refusing.writes, 0);
}

TEST_F(Download, AResumeAnsweredWithTheWholeFileFailsUnlessTheHeadHookTakesIt)
{
    server.setIgnoreRange("lesson.bin");

    Received withoutHook;
    withoutHook.callbacks()->head = nullptr;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), withoutHook.callbacks(), 0, 5));
    EXPECT_EQ(ZrNet::lastError(), "download err: Requested range was not delivered by the server");
    EXPECT_EQ(withoutHook.writes, 0);

    Received refusing;
    refusing.acceptHead = false;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), refusing.callbacks(), 0, 5));
    EXPECT_EQ(refusing.writes, 0);

    Received taking;
    EXPECT_TRUE(ZrNet::download(server.url("lesson.bin"), taking.callbacks(), 0, 5)) << ZrNet::lastError();
    ASSERT_EQ(taking.heads.size(), 1u);
    EXPECT_EQ(taking.heads[0].status, 200);
    EXPECT_EQ(taking.heads[0].rangeFirst, -1);
    EXPECT_TRUE(taking.bytes == *content) << "the whole body, from byte 0";
}

TEST_F(Download, AProgressFunctionReturningNonZeroAbortsAtOnce)
{
    Received received;
    received.stop = true;
    EXPECT_FALSE(ZrNet::download(server.url("lesson.bin"), received.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), kAborted);
    EXPECT_EQ(received.progressCalls.load(), 1);
    EXPECT_EQ(received.writes, 0);
}

TEST_F(Download, AStopWhileTheServerIsSilentEndsTheTransfer)
{
    server.setStallAfter("lesson.bin", 64 * 1024);
    Received received;
    bool ok = true;
    std::string error;
    std::thread transfer([&] {
        ok = ZrNet::download(server.url("lesson.bin"), received.callbacks(), 0, 0);
        error = ZrNet::lastError();
    });
    ASSERT_TRUE(server.waitForStall(std::chrono::seconds(10)));
    received.stop = true; // seen at the next progress call, which comes while nothing arrives
    transfer.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, kAborted) << "not the stall's timeout";
}

TEST_F(Download, RedirectsAreFollowedUpToTenHops)
{
    struct Case {
        int hops;
        bool ok;
    };
    for (const Case& c : {Case{3, true}, Case{10, true}, Case{11, false}}) {
        SCOPED_TRACE(c.hops);
        for (int hop = 1; hop <= c.hops; ++hop)
            server.setRedirect("hop" + std::to_string(hop), hop == c.hops ? server.url("lesson.bin")
                                                                          : server.url("hop" + std::to_string(hop + 1)));
        Received received;
        EXPECT_EQ(ZrNet::download(server.url("hop1"), received.callbacks(), 0, 0), c.ok);
        if (c.ok) {
            EXPECT_TRUE(received.bytes == *content) << "the bodies of the redirects are not delivered";
        } else {
            EXPECT_EQ(ZrNet::lastError(), "download err: Number of redirects hit maximum amount");
            EXPECT_EQ(received.bytes, "");
        }
        server.clearFaults();
    }
}

TEST_F(Download, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect)
{
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/lesson.bin";
    const std::string file = "file://" + *folder + "/lesson.bin";
    server.setRedirect("to-ftp", ftp);
    server.setRedirect("to-file", file);
    for (const std::string& url : {ftp, file, server.url("to-ftp"), server.url("to-file")}) {
        SCOPED_TRACE(url);
        Received received;
        EXPECT_FALSE(ZrNet::download(url, received.callbacks(), 0, 0));
        EXPECT_EQ(ZrNet::lastError(), kUnsupported);
        EXPECT_EQ(received.bytes, "");
    }
}

TEST_F(Download, TlsTrustsTheSystemStoreAndACertificateAddedByTheEnvironment)
{
    const std::string cert = *folder + "/cert.pem";
    const std::string key = *folder + "/key.pem";
    std::string error;
    ASSERT_TRUE(zr::fixtures::writeSelfSignedCertificate(cert, key, &error)) << error;
    FileServer tls(*folder, cert, key);
    ASSERT_GT(tls.start(), 0);

    Received untrusted;
    EXPECT_FALSE(ZrNet::download(tls.url("lesson.bin"), untrusted.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), "download err: SSL peer certificate or SSH remote key was not OK");
    EXPECT_EQ(untrusted.bytes, "");

    setenv("ZR_NET_CA_FILE", cert.c_str(), 1);
    Received trusted;
    EXPECT_TRUE(ZrNet::download(tls.url("lesson.bin"), trusted.callbacks(), 0, 0)) << ZrNet::lastError();
    EXPECT_TRUE(trusted.bytes == *content);

    // The certificate names 127.0.0.1 only: a trusted one for another host name still fails.
    Received otherName;
    const std::string localhost = "https://localhost:" + std::to_string(tls.port()) + "/lesson.bin";
    EXPECT_FALSE(ZrNet::download(localhost, otherName.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), "download err: SSL peer certificate or SSH remote key was not OK");
    unsetenv("ZR_NET_CA_FILE");
}

TEST_F(Download, EightDownloadsOnEightThreadsAreByteExact)
{
    constexpr int kThreads = 8;
    std::vector<std::string> files;
    for (int i = 0; i < kThreads; ++i) {
        files.push_back("part" + std::to_string(i));
        ASSERT_TRUE(zr::fixtures::writeRandomBytes(*folder + "/" + files.back(), 512 * 1024 + i, 100 + i));
    }
    std::mutex mutex;
    std::condition_variable go;
    int waiting = 0;
    std::vector<Received> received(kThreads);
    std::vector<int> ok(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++waiting;
                go.notify_all();
                go.wait(lock, [&] { return waiting == kThreads; });
            }
            ok[i] = ZrNet::download(server.url(files[i]), received[i].callbacks(), 0, 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(ok[i]) << i;
        EXPECT_TRUE(received[i].bytes == readFile(*folder + "/" + files[i])) << i;
    }
}

TEST_F(Download, EachThreadReadsItsOwnLastError)
{
    server.setNotFound("missing.bin");
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step >= wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++step;
        changed.notify_all();
    };
    std::string firstSees;
    std::thread first([&] {
        Received received;
        ZrNet::download(server.url("missing.bin"), received.callbacks(), 0, 0);
        advance();
        waitFor(2); // the other thread has failed differently meanwhile
        firstSees = ZrNet::lastError();
    });
    std::thread second([&] {
        waitFor(1);
        Received received;
        ZrNet::download("ftp://127.0.0.1/", received.callbacks(), 0, 0);
        advance();
    });
    first.join();
    second.join();
    EXPECT_EQ(firstSees, "download err: HTTP status 404");
    EXPECT_EQ(ZrNet::lastError(), "") << "this thread had no failure";
}

TEST_F(Download, TheLastErrorStaysUntilClearedAndIsCutTo1023Characters)
{
    server.setNotFound("missing.bin");
    Received failed;
    ASSERT_FALSE(ZrNet::download(server.url("missing.bin"), failed.callbacks(), 0, 0));
    Received succeeded;
    ASSERT_TRUE(ZrNet::download(server.url("lesson.bin"), succeeded.callbacks(), 0, 0));
    EXPECT_EQ(ZrNet::lastError(), "download err: HTTP status 404");
    ZrNet::clearLastError();
    EXPECT_EQ(ZrNet::lastError(), "");

    const std::string longText(2000, 'x');
    ZrNet::setLastError("%s", longText.c_str());
    EXPECT_EQ(ZrNet::lastError(), longText.substr(0, 1023));
}

TEST_F(Download, WithoutAWriteFunctionTheBodyGoesToStandardOutput)
{
    const std::string small = "small.txt";
    {
        std::ofstream(*folder + "/" + small) << "lesson text";
    }
    Received received;
    received.callbacks()->write = nullptr;
    ::testing::internal::CaptureStdout();
    const bool ok = ZrNet::download(server.url(small), received.callbacks(), 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "lesson text");
}

} // namespace
