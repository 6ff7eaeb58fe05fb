/*
 * Keeps each lesson's resume position in the settings and formats times for display.
 * save_play_time and load_play_time share the key and the "position|duration" text, so a change to
 * either must be made in both; resume_start_us turns the loaded value into the engine's unit.
 */
#include "PlayTime.h"

#include "Config.h"
#include "Mgr.h"

#include <QStringList>

#include <cstring>

namespace {

// Within its last three seconds a lesson counts as finished and starts again from the beginning.
constexpr int kEndMarginMs = 3000;

// "a.mp4?sign=1" and "a.mp4?sign=2" share one key, so a newly signed URL finds the old position.
QByteArray playTimeKey(const QString& url)
{
    return QString("%1/%2").arg("PLAY_TIME", url.section('?', 0, 0)).toUtf8();
}

bool isLive(const QString& url)
{
    return is_live_url(url.toUtf8().constData());
}

} // namespace

bool is_live_url(const char* utf8)
{
    for (const char* prefix : {"rtp:", "udp:", "rtmp:"}) {
        if (std::strncmp(utf8, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

void save_play_time(const QString& url, int position, int duration)
{
    if (isLive(url))
        return;
    // With a duration of 60000, 56999 is kept and 57000 becomes 0.
    const int saved = position < duration - kEndMarginMs ? position : 0;
    g_mgr->config->setValue(playTimeKey(url).constData(), QString("%1|%2").arg(saved).arg(duration));
}

void load_play_time(const QString& url, int* position, int* duration)
{
    *position = -1;
    *duration = -1;
    if (isLive(url))
        return;
    const QVariant stored = g_mgr->config->value(playTimeKey(url).constData());
    if (!stored.isValid())
        return;
    // An entry without "|" is read as a position alone; with one, toInt gives 0 here and the parts
    // below replace it.
    const QString text = stored.toString();
    *position = text.toInt();
    const QStringList parts = text.split('|');
    if (parts.size() == 2) {
        *position = parts[0].toInt();
        *duration = parts[1].toInt();
    }
}

long long resume_start_us(const QString& url)
{
    int position = -1;
    int duration = -1;
    load_play_time(url, &position, &duration);
    // Widened before multiplying, as an int would overflow beyond about 35 minutes.
    return position >= 0 ? static_cast<long long>(position) * 1000 : -1;
}

QString format_play_time(int milliseconds)
{
    const int s = milliseconds / 1000;
    // 3725000 ms is 3725 s: h = 1, m = 2, sec = 5, shown as "01:02:05".
    const int h = s / 3600;
    const int m = (s - h * 3600) / 60;
    const int sec = s - (s / 60) * 60;
    if (h > 0)
        return QString::asprintf("%02d:%02d:%02d", h, m, sec);
    return QString::asprintf("%02d:%02d", m, sec);
}
