// Radio-control services that lived here while they were being built; all
// are real now. Kept so that earlier callers keep compiling.
#pragma once
#include <cstdint>

#include "radio/atu.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"
#include "radio/radio_dll.h"
