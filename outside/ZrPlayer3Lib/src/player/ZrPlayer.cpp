/*
 * Passes a player's calls on to one play, which the loaded core creates in play_old and m_engine
 * holds. Without a play, pausing, seeking and speed changes do nothing. Volume and mute go to the
 * process-wide settings instead, so they need no play and affect every player.
 */
#include "ZrPlayer.h"

#include "player/Core.h"
#include "player/Volume.h"

#include <algorithm>

namespace zr {

namespace {

/// Without its decoding half the engine can open nothing: the play ends as one that cannot be
/// opened, reported on the caller's thread.
void reportNoDecoders(const CtrlFunc& table, const std::string& why)
{
    if (!table.on_state)
        return;
    table.on_state(table.state_user, 17, 0, why.c_str());
    table.on_state(table.state_user, 1, 0, "");
}

} // namespace

ZrPlayer::ZrPlayer() = default;

ZrPlayer::~ZrPlayer()
{
    if (m_engine)
        m_engine->release();
}

void ZrPlayer::play_old(const std::string& url, CtrlFunc table, long long start, bool /*async*/)
{
    // A player with a play ignores further calls. When the core could not be loaded m_engine stays
    // null, so a later call tries again.
    if (m_engine)
        return;
    std::string error;
    if (const detail::Core* core = detail::loadedCore(&error))
        m_engine = core->play(url, table, start);
    else
        reportNoDecoders(table, error);
}

void ZrPlayer::destroyLater(ZrPlayer* player)
{
    if (!player)
        return;
    if (player->m_engine) {
        player->m_engine->release();
        // Emptied after the release, so that the destructor does not release the play a second
        // time.
        player->m_engine.reset();
    }
    delete player;
}

void ZrPlayer::pause()
{
    if (m_engine)
        m_engine->setPaused(true);
}

void ZrPlayer::resume()
{
    if (m_engine)
        m_engine->setPaused(false);
}

bool ZrPlayer::isPaused() const
{
    return m_engine && m_engine->paused();
}

void ZrPlayer::seek(int value, int maximum)
{
    if (!m_engine || maximum <= 0)
        return;
    // Cast before dividing, as integers would give 0: 30 of 120 is 0.25.
    m_engine->seekToFraction(static_cast<double>(std::clamp(value, 0, maximum)) / maximum);
}

void ZrPlayer::seekIncrement(int step)
{
    if (m_engine && step != 0)
        m_engine->seekBy(static_cast<double>(step));
}

void ZrPlayer::speed(int v)
{
    // v is an offset from normal speed in percent: -50 is held at -20 and gives 80, while 100
    // gives 200.
    if (m_engine)
        m_engine->setRate(100 + std::clamp(v, -20, 100));
}

void ZrPlayer::setVolume(int value, int maximum)
{
    if (maximum <= 0)
        return;
    // Widened so that the product cannot overflow for a large value; 3 of 8 gives 37.
    detail::Volume::set(static_cast<int>(static_cast<long long>(std::clamp(value, 0, maximum)) * 100 / maximum));
}

void ZrPlayer::S_setVolume(int value)
{
    detail::Volume::set(value);
}

void ZrPlayer::muteSound(bool on, int /*unused*/)
{
    detail::Volume::setMuted(on);
}

void ZrPlayer::S_muteSound(bool on)
{
    detail::Volume::setMuted(on);
}

bool ZrPlayer::isMutedSound() const
{
    return detail::Volume::muted();
}

void ZrPlayer::mouseMotionEvent() {}

void ZrPlayer::logOpen(FILE* file)
{
    if (const detail::Core* core = detail::loadedCore())
        core->logOpen(file);
}

} // namespace zr
