// The stall rule in real time: below 1 byte per second for 20 s ends a download with the timeout
// text, while a slow download that keeps above the limit runs on past 20 s to its end.
#include "FileServer.h"
#include "MediaFixtures.h"
#include "Received.h"
#include "ZrNet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using ZR_Client::ZrNet;
using zr::fixtures::FileServer;

TEST(Stall, ASilentServerTimesOutWhileASlowOneIsFollowedToItsEnd)
{
    const std::string folder = makeTempFolder();
    // 5 bytes a second for 26 s: above the limit all the time, longer than the stall time.
    constexpr std::size_t kSlowSize = 130;
    ASSERT_TRUE(zr::fixtures::writeRandomBytes(folder + "/slow.bin", kSlowSize, 3));
    ASSERT_TRUE(zr::fixtures::writeRandomBytes(folder + "/silent.bin", 1000, 4));
    FileServer server(folder);
    ASSERT_GT(server.start(), 0);
    server.setTrickle("slow.bin", 1, std::chrono::milliseconds(200));
    server.setStallAfter("silent.bin", 0);

    Received slow;
    bool slowOk = false;
    std::string slowError;
    std::thread slowTransfer([&] {
        slowOk = ZrNet::download(server.url("slow.bin"), slow.callbacks(), 0, 0);
        slowError = ZrNet::lastError();
    });
    Received silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZrNet::download(server.url("silent.bin"), silent.callbacks(), 0, 0));
    const auto silentFor = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ZrNet::lastError(), "download err: Timeout was reached");
    EXPECT_GE(silentFor, std::chrono::seconds(19)) << "the stall time is 20 s, not less";
    EXPECT_EQ(silent.bytes, "");

    slowTransfer.join();
    EXPECT_TRUE(slowOk) << slowError;
    EXPECT_TRUE(slow.bytes == readFile(folder + "/slow.bin"));
    server.stop();
    std::filesystem::remove_all(folder);
}
