#pragma once

#include "CtrlFunc.h"

// The engine's callbacks for the control bar's player. The table's user word is the control
// bar; its state user word is the play's engine session.

zr::RenderImpl* create_render(zr::CtrlFunc* table);
void destroy_render(zr::CtrlFunc* table, zr::RenderImpl* render);
zr::AudioImpl* create_audio();
void destroy_audio(zr::CtrlFunc* table, zr::AudioImpl* audio);
void on_progress(zr::CtrlFunc* table, long long position, long long duration);
void on_state(void* session, int state, int code, const char* text);
void on_stats(void* session, int quality, int code, double fps, double kbps);
