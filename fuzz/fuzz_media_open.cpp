// A lesson file as the program opens one: the meta reader probes it and, when it is playable,
// the engine plays it until its first pictures are shown (or its first sound is heard), it
// ends or it is refused; then the play is released as the control bar releases it.
#include "EngineHarness.h"
#include "ThreadCount.h"
#include "ZrParser.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

namespace {

using zr::test::Session;

constexpr std::size_t kPictures = 2;
constexpr long long kSoundMs = 80;
constexpr zr::test::milliseconds kPlayLimit(2000);
constexpr zr::test::milliseconds kReapLimit(5000);

std::string writeLesson(const uint8_t* data, size_t size)
{
    const std::string path = zr::test::tempFolder() + "/lesson";
    // A new file each time: ext4 writes out a file that is truncated and written again.
    std::remove(path.c_str());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

bool playable(const std::string& path)
{
    try {
        return !zr::ZrParser::read_meta_ex(path.c_str()).empty();
    } catch (const std::exception&) {
        return false; // the program shows a box and plays nothing
    }
}

bool startedOrOver(Session& session)
{
    if (zr::test::stateCount(session, 1) > 0 || zr::test::stateCount(session, 17) > 0)
        return true;
    if (session.render() && session.render()->count() >= kPictures)
        return true;
    const std::vector<zr::test::Progress> progress = session.progress();
    return !progress.empty() && progress.back().position >= kSoundMs;
}

[[noreturn]] void fail(const char* broken)
{
    std::fprintf(stderr, "engine: %s\n", broken);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string lesson = writeLesson(data, size);
    if (!playable(lesson))
        return 0;
    const int threads = ThreadCount::now();
    Session session;
    session.play(lesson);
    session.waitFor([&] { return startedOrOver(session); }, kPlayLimit);
    session.destroy();
    if (!zr::test::allEnginesReaped(kReapLimit))
        fail("a released play was not freed");
    if (!ThreadCount::settle(threads, kReapLimit))
        fail("a released play left a thread running");
    if (session.callsAfterDestroy() != 0)
        fail("a callback reached the program after destroyLater");
    return 0;
}
