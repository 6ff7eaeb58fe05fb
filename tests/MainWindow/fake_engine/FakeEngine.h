#pragma once

#include "CtrlFunc.h"

#include <string>
#include <vector>

// A stand-in for the playback engine that records what the program asks of it. Tests link it in
// place of the real engine; it plays nothing, and reports reach the program only when a test
// sends them through the table of the last play.
namespace FakeEngine {

// Every call since the last clear, such as "seek(5000,10000)"; queries are left out.
std::vector<std::string> calls();
void clear();
// The engine's copy of the table of the last play_old; null before the first.
zr::CtrlFunc* last_table();
// The process-wide mute, as isMutedSound reports it.
void set_muted(bool muted);
// How many threads that read meta text have ended; a thread that ends has queued its answer.
int reader_threads_ended();
// The URLs whose meta text was read since the last clear, in order.
std::vector<std::string> meta_reads();
// Meta reads wait (at most 10 s) while held, until let go.
void hold_meta_reads();
void let_meta_reads_go();

} // namespace FakeEngine
