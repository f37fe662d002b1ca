// The CAT emulation port's input under arbitrary bytes, in both of its
// forms: Icom CI-V frames (FE FE ... FD) and Kenwood commands (... ;). The
// bytes are cut into frames at the two terminators as the polling step cuts
// them (at most 256 bytes a frame) and handed to the emulation's input entry
// point, which answers and relays frequency, mode and PTT changes to the
// configured radio type. Checks beyond the sanitizers: the command and answer
// queues stay within their slots.
//
// Input: byte 0 the radio type the changes are relayed to, byte 1 switches
// (bit 0 set the radio up first, bit 1 serial tracing, bit 2 scanning with
// the receiver muted, so that sets are gated, bit 3 RMS block mode, bit 4
// radio server mode, bit 5 whole frames: a length byte and that many bytes
// each, not cut at the terminators), then the bytes.
#include <cstdint>

#include "core/events.h"
#include "fuzz/radio_fuzz.h"
#include "radio/cat_emu.h"

namespace {

constexpr int kFrameMax = 256;  // a longer run without a terminator is dropped

void Frame(const uint8_t *f, int len) {
  CatEmu_OnCommand(f, len);
  if (f[len - 1] == 0xFD) Display_TraceEmulationRx(f, len);
  else Display_TraceEmulationRxText(reinterpret_cast<const char *>(f), len);
  radio_fuzz::CheckQueues();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  radio_fuzz::Fresh(data[0]);
  const uint8_t sw = data[1];
  ConfigRecord *c = Db_GetConfig();
  c->traceSerial = (sw >> 1) & 1;
  c->rmsBlock = (sw >> 3) & 1;
  c->radioServerMode = (sw >> 4) & 1;
  c->pttUseCat = 1;
  if (sw & 1) Radio_Setup();
  if (sw & 4) {
    c->scanningActive = 1;
    Radio_MuteReceiver();
  }
  if (sw & 32) {
    for (size_t at = 2; at < size;) {
      const size_t n = data[at++];
      const size_t len = n < size - at ? n : size - at;
      if (len > 0) Frame(data + at, static_cast<int>(len));
      at += len;
    }
  } else {
    uint8_t frame[kFrameMax + 1];
    int fill = 0;
    for (size_t at = 2; at < size; ++at) {
      const uint8_t b = data[at];
      frame[fill++] = b;
      if (b == 0xFD || b == ';') {
        frame[fill] = 0;
        const int len = fill;
        fill = 0;
        Frame(frame, len);
      } else if (fill >= kFrameMax) {
        fill = 0;
      }
    }
  }
  // The answer queue's timer runs out once, as after the last frame.
  CatEmu_OnQueueTimer(EV_RADIO_EMULATION_TIMEOUT);
  radio_fuzz::CheckQueues();
  Radio_SetCallObserverForTest(nullptr);
  return 0;
}
