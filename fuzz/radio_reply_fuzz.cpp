// The radio reply parsers of every family under arbitrary replies: the
// input picks a radio type (and so its family's parser), how far the radio
// has got (set up, tuned, keyed), then gives replies and the timer expiries
// and acknowledgements between them, as the CAT port and the soft timers
// would. Checks beyond the sanitizers: the command queues stay within their
// slots.
//
// Input: byte 0 the radio type, byte 1 switches (bit 0 set up first, bit 1
// tune the channel, bit 2 key PTT, bit 3 command tracing, bit 4 serial
// tracing, bit 5 scanning, bit 6 muting by level), then records: a length n
// from 1 to 255 and a reply of n bytes; or 0 and an op byte (see Op).
#include <cstdint>
#include <cstdio>

#include "core/events.h"
#include "fuzz/radio_fuzz.h"

namespace {

// Radio timers, the ones the drivers start among them.
constexpr int kTimerFirst = 1000, kTimerCount = 60;

void Op(uint8_t op) {
  const int v = op >> 3;
  switch (op & 7) {
    case 0: Radio_OnTimer(kTimerFirst + v % kTimerCount); break;
    case 1: Radio_OnTimer(EV_RADIO_CONFIG_TIMER); break;
    case 2:
      if (v & 1) Radio_CommandAcknowledged();
      else Radio_CommandRejected();
      break;
    case 3: Radio_OnTxPollTimer(); break;
    case 4: Radio_TuneChannel(radio_fuzz::Channel()); break;
    case 5:
      if (v & 1) Radio_PttOn();
      else Radio_PttOff();
      break;
    case 6:
      if (v & 1) Radio_ApplyMute();
      else Radio_ReleaseMute();
      break;
    default: Radio_SetFrequencyAndMode(radio_fuzz::Channel()); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  radio_fuzz::Fresh(data[0]);
  const uint8_t sw = data[1];
  ConfigRecord *c = Db_GetConfig();
  c->traceCommands = (sw >> 3) & 1;
  c->traceSerial = (sw >> 4) & 1;
  c->scanningActive = (sw >> 5) & 1;
  c->muteByLevel = (sw >> 6) & 1;
  c->pttUseCat = 1;
  c->muteUseCat = 1;
  if (sw & 1) Radio_Setup();
  if (sw & 2) Radio_TuneChannel(radio_fuzz::Channel());
  if (sw & 4) Radio_PttOn();
  radio_fuzz::CheckQueues();
  for (size_t at = 2; at < size;) {
    const size_t n = data[at++];
    if (n == 0) {
      if (at < size) Op(data[at++]);
    } else {
      const size_t len = n < size - at ? n : size - at;
      if (len > 0) Radio_OnReply(data + at, static_cast<int>(len));
      at += len;
    }
    radio_fuzz::CheckQueues();
  }
  Radio_SetCallObserverForTest(nullptr);
  return 0;
}
