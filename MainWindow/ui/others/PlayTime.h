#pragma once

#include <QString>

// Resume positions, one settings entry per lesson URL (up to its "?") in the group PLAY_TIME,
// "position|duration" in milliseconds. Live streams keep none.

bool is_live_url(const char* utf8);
void save_play_time(const QString& url, int position, int duration);
void load_play_time(const QString& url, int* position, int* duration);
// The engine's start position for a lesson in microseconds; -1 for none.
long long resume_start_us(const QString& url);
// "mm:ss", or "hh:mm:ss" from one hour on.
QString format_play_time(int milliseconds);
