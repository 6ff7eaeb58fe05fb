// Sound in step with the picture: a clip that flashes white and beeps, with sound of codecs whose
// decoders start late (WMA) or not (AAC), heard where its decoded frames' timestamps put it.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zr::test;
using zr::fixtures::StandardSet;

namespace {

struct SyncCase {
    const char* name;
    std::string StandardSet::*clip;
    Session::Sound sound;
    bool seek; ///< to a quarter of the clip (before the flash) once the first pictures came
};

void PrintTo(const SyncCase& c, std::ostream* out)
{
    *out << c.name;
}

class InStep : public ::testing::TestWithParam<SyncCase> {};

double firstWhitePicture(Session& s)
{
    for (const DrawnFrame& frame : s.frames())
        if (frame.white)
            return static_cast<double>(frame.ptsMs) / 1000;
    return std::nan("");
}

} // namespace

// Both are measured on the engine's clock: the picture's time is that at which it is shown, the
// sound's the clock reading while the output plays it.
TEST_P(InStep, TheBeepIsHeardWhereItsFramesPutItAgainstTheFlash)
{
    const SyncCase c = GetParam();
    const std::string file = media().*c.clip;
    const double expected = beepAfterFlash(file);
    ASSERT_FALSE(std::isnan(expected)) << "the fixture has a flash and a beep";
    zr::ZrPlayer::S_setVolume(100);
    zr::ZrPlayer::S_muteSound(false);
    Session s(c.sound);
    s.play(file);
    if (c.seek) {
        ASSERT_TRUE(s.waitFrames(3, milliseconds(3000)));
        s.player()->seek(1, 4);
    }
    ASSERT_TRUE(s.waitFor([&] { return !std::isnan(firstWhitePicture(s)) && !std::isnan(s.firstLoudHeardAt()); },
                          milliseconds(8000)));
    const double heard = s.firstLoudHeardAt() - firstWhitePicture(s);
    EXPECT_NEAR(heard, expected, 0.020) << "heard " << heard * 1000 << " ms after the flash, decoded "
                                        << expected * 1000 << " ms after it";
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, InStep,
    ::testing::Values(SyncCase{"wma", &StandardSet::flashWma, Session::Sound::Pulling, false},
                      SyncCase{"aac", &StandardSet::flashAac, Session::Sound::Pulling, false},
                      SyncCase{"wma_after_a_seek", &StandardSet::flashWma, Session::Sound::Pulling, true},
                      SyncCase{"aac_after_a_seek", &StandardSet::flashAac, Session::Sound::Pulling, true},
                      SyncCase{"wma_resampled", &StandardSet::flashWma, Session::Sound::Mono48k, false},
                      SyncCase{"aac_resampled", &StandardSet::flashAac, Session::Sound::Mono48k, false}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });
