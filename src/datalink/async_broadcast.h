// A broadcast over the serial-tone modem in asynchronous character framing
// (audio/m110a/async_frame.h), sent by the data link host's transmit thread.
#pragma once
#include <cstdint>

// Packs and starts the transmission on its own thread. Returns 0, or -1 when
// the message was refused as too long.
int AsyncFrame_Send(const uint8_t *bytes, int length);
