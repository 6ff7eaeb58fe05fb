// A program that links only the engine's front starts without FFmpeg, and the first meta read
// or play loads the decoding half and works through it. ctest also runs this program on a copy
// of the front that has no decoding half beside it (the FrontAlone tests).
#include "ZrPlayer3Lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

/// One second of video and sound in a folder of its own, made with the ffmpeg command (this
/// program has no FFmpeg); path is empty when it could not be made.
class Clip {
public:
    Clip()
    {
        char folder[] = "/tmp/zr-front-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string file = m_folder + "/clip.mp4";
        const std::string command = "ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                    "-f lavfi -i sine=duration=1 -c:v libx264 -c:a aac -shortest '" + file + "'";
        if (std::system(command.c_str()) == 0)
            path = file;
    }
    ~Clip() { std::filesystem::remove_all(m_folder); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    std::string path;

private:
    std::string m_folder;
};

struct States {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> seen;

    static void record(void* user, int state, int, const char*)
    {
        auto* self = static_cast<States*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->seen.push_back(state);
        self->changed.notify_all();
    }
    bool waitFor(int state)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(seen.begin(), seen.end(), state) != seen.end();
        });
    }
};

/// A play of the clip whose states go to `states`.
zr::ZrPlayer* playRecordingStates(const std::string& clip, States* states)
{
    zr::CtrlFunc table;
    table.on_state = &States::record;
    table.state_user = states;
    auto* player = new zr::ZrPlayer;
    player->play_old(clip, table, -1, true);
    return player;
}

} // namespace

TEST(Front, LoadsTheDecodersOnlyWhenAMetaReadOrAPlayNeedsThem)
{
    // What a program does at start: volume and mute, a player made and dropped unplayed.
    zr::ZrPlayer::S_setVolume(80);
    zr::ZrPlayer::S_muteSound(false);
    delete new zr::ZrPlayer;
    EXPECT_FALSE(mapped("libZrPlayer3Core.so"));
    EXPECT_FALSE(mapped("libavcodec"));

    const Clip clip;
    ASSERT_FALSE(clip.path.empty()) << "the ffmpeg command made no clip";
    const std::string meta = zr::ZrParser::read_meta(clip.path.c_str());
    EXPECT_NE(meta.find("\"width\":160,\"height\":120"), std::string::npos) << meta;
    EXPECT_TRUE(mapped("libZrPlayer3Core.so"));
    EXPECT_TRUE(mapped("libavcodec"));

    States states;
    zr::ZrPlayer* player = playRecordingStates(clip.path, &states);
    EXPECT_TRUE(states.waitFor(1)) << "the play reached its end";
    zr::ZrPlayer::destroyLater(player);
    EXPECT_EQ(std::count(states.seen.begin(), states.seen.end(), 17), 0);
}

TEST(FrontAlone, WithoutTheDecodersAMetaReadThrowsAndAPlayEndsAsOneThatCannotOpen)
{
    const Clip clip;
    ASSERT_FALSE(clip.path.empty()) << "the ffmpeg command made no clip";
    try {
        zr::ZrParser::read_meta_ex(clip.path.c_str());
        ADD_FAILURE() << "the meta read did not throw";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("libZrPlayer3Core.so"), std::string::npos) << error.what();
    }

    States states;
    zr::ZrPlayer* player = playRecordingStates(clip.path, &states);
    EXPECT_EQ(states.seen, std::vector<int>({17, 1}));
    zr::ZrPlayer::destroyLater(player);
}
