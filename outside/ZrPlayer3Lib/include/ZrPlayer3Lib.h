#pragma once

// The playback engine's public interface.
#include "AudioImpl.h"
#include "AudioSpec.h"
#include "CtrlFunc.h"
#include "RenderImpl.h"
#include "VideoFrame.h"
#include "ZrParser.h"
#include "ZrPlayer.h"
