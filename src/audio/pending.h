// Interim declarations of sound-and-modem functions not built yet; bodies in
// pending.cpp. Delete each when its real one lands.
#pragma once
#include <cstdint>

#include "audio/mixer.h"
#include "audio/recorder.h"
#include "audio/voice_id.h"
