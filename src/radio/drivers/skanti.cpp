/*
 * Turns each Skanti operation into a short command and feeds it to the radio one byte at a time.
 * Skanti_Send appends a whole command to the byte queue and marks its last byte;
 * Skanti_SendNextByte passes one byte to the radio queue and starts the timer, whose tick through
 * Skanti_OnTimer fetches the next. The queue, its two indexes and the last receive frequency live
 * in one struct that these functions share. A NAK drops what is queued and begins again with the
 * restart pair.
 */
#include "radio/drivers/skanti.h"

#include <cstring>
#include <initializer_list>

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

constexpr uint8_t kMark = 0x80;  // last byte of a command, inside the queue only
constexpr uint8_t kCr = 0x0D, kNak = 0x15;
constexpr uint32_t k100MHz = 100000000u;

// Guarded by the radio lock, as every caller (dispatchers, timer, reply)
// holds it.
struct SkantiState {
  uint8_t queue[kSkantiQueueBytes] = {};
  // End of the queued bytes; position is the next one to send. Sent bytes are not reclaimed one by
  // one: both go back to 0 once the queue has drained.
  int fill = 0;
  int position = 0;
  uint32_t lastFrequency = 0;
};
SkantiState g_skanti;

void Send(std::initializer_list<uint8_t> bytes) {
  uint8_t b[8];
  int n = 0;
  for (uint8_t c : bytes) b[n++] = c;
  Skanti_Send(b, n);
}

// ":" or ";" and the six digits; false when the frequency has a hundreds
// of MHz digit the field has no room for.
bool SendFrequency(uint8_t lead, const char* what, uint32_t hz) {
  if (hz >= k100MHz) {
    Driver_TraceNotSent("Skanti %s frequency %u Hz does not fit six digits", what, hz);
    return false;
  }
  uint8_t out[8];
  out[0] = lead;
  // 14250000 Hz becomes 142500; the part below 100 Hz is cut off.
  DriverFrame_PutDecimal(out + 1, hz / 100, 6);
  out[7] = kCr;
  Skanti_Send(out, 8);
  return true;
}

}  // namespace

void Skanti_Send(const uint8_t* bytes, int len) {
  if (!bytes || len <= 0) return;
  SkantiState& s = g_skanti;
  if (s.fill + len < kSkantiQueueBytes) {
    std::memcpy(s.queue + s.fill, bytes, static_cast<size_t>(len));
    // The mark takes the top bit, so command bytes have to stay below 0x80: Skanti_SendNextByte
    // strips that bit before sending.
    s.queue[s.fill + len - 1] |= kMark;
    s.fill += len;
  } else {
    Driver_TraceNotSent("Skanti command of %d bytes: the byte queue is full", len);
  }
  // Position is back at 0 after the last byte while its 300 ms pause still runs, so the timer must
  // be checked too; otherwise a new command would cut that pause short.
  if (s.position == 0 && !Timer_IsRunning(EV_SKANTI_TIMER)) Skanti_SendNextByte();
}

void Skanti_SendNextByte() {
  SkantiState& s = g_skanti;
  // The tick after the last pause finds nothing and starts no timer, which leaves the driver idle
  // until the next Skanti_Send.
  if (s.fill == 0) return;
  uint8_t b = s.queue[s.position];
  unsigned pause = kSkantiBytePauseMs;
  if (b & kMark) {
    b &= static_cast<uint8_t>(~kMark);
    s.queue[s.position] = b;
    pause = kSkantiCommandPauseMs;
  }
  ++s.position;
  Radio_SendCommand(&b, 1);
  Timer_Start(EV_SKANTI_TIMER, pause);
  if (s.position >= s.fill) s.fill = s.position = 0;
}

void Skanti_Reset() { g_skanti = SkantiState{}; }
bool Skanti_HoldsBytes() { return g_skanti.fill > 0; }
int Skanti_QueuedBytes() { return g_skanti.fill - g_skanti.position; }
uint32_t Skanti_LastFrequency() { return g_skanti.lastFrequency; }

void Skanti_Init() {
  Send({0x01, 0x02});
  Send({'l'});
  Send({'K'});
  Send({'X'});
  Send({'B'});
}

void Skanti_SetChannel(const ChannelRecord* record) {
  if (!record || record->rxFrequency == 0) return;
  const uint32_t hz = static_cast<uint32_t>(record->rxFrequency);
  // Kept only when the range check passed, so Skanti_TuneAntenna repeats no refused frequency.
  if (SendFrequency(':', "receive", hz)) g_skanti.lastFrequency = hz;
}

void Skanti_SendTuneFrequency(uint32_t hz) { SendFrequency(';', "tune", hz); }

void Skanti_TuneAntenna() {
  // Before any tune there is no frequency to tune the antenna for.
  if (g_skanti.lastFrequency != 0) Skanti_SendTuneFrequency(g_skanti.lastFrequency);
}

void Skanti_SelectMemory(int channel) {
  if (channel < 0 || channel > 99) {
    Driver_TraceNotSent("Skanti memory channel %d does not fit two digits", channel);
    return;
  }
  Send({'<', static_cast<uint8_t>(channel / 10), static_cast<uint8_t>(channel % 10)});
}

void Skanti_Mute() { Send({'l'}); }
void Skanti_Unmute() { Send({'k'}); }
void Skanti_Close() { Send({0x10}); }

void Skanti_OnTimer(int id) {
  if (id == EV_SKANTI_TIMER) {
    Skanti_SendNextByte();
  } else if (id == EV_SKANTI_TX_POLL_TIMER) {
    Send({'@'});
    Timer_Start(EV_SKANTI_TX_POLL_TIMER, kSkantiPollMs);
  }
}

void Skanti_OnReply(const uint8_t* bytes, int len) {
  if (!bytes || len <= 0 || bytes[len - 1] != kNak) return;
  g_skanti.fill = g_skanti.position = 0;
  // With the timer stopped and both indexes at 0, the first Send below puts its first byte out at
  // once.
  Timer_Stop(EV_SKANTI_TIMER);
  Send({0x01, kCr});
  Send({0x02, kCr});
}

void Skanti_SendL() { Send({'L'}); }
void Skanti_SendM() { Send({'M'}); }
void Skanti_SendY() { Send({'Y'}); }

void Skanti_StoreChannel(const ChannelRecord* record) {
  if (!record) return;
  // A refused frequency ends the store here, so no "d" goes out without its frequency.
  if (!SendFrequency(':', "store", static_cast<uint32_t>(record->rxFrequency))) return;
  Send({'d', record->number});
}

void Skanti_StartTxPoll() {
  Send({'"'});
  Timer_Start(EV_SKANTI_TX_POLL_TIMER, kSkantiPollMs);
}

void Skanti_StopTxPoll() {
  Send({'#'});
  Timer_Stop(EV_SKANTI_TX_POLL_TIMER);
}

constexpr FamilyOps kSkantiOps = [] {
  FamilyOps f = MakeFamilyOps(
      "Skanti",
      {
          {RadioOp::Init, [](const OpCall&) { Skanti_Init(); }},
          {RadioOp::SetChannel, [](const OpCall& c) { Skanti_SetChannel(c.arg[0].record); }},
          {RadioOp::SelectMemory, [](const OpCall& c) { Skanti_SelectMemory(c.arg[0].value); }},
          {RadioOp::TuneAntenna, [](const OpCall&) { Skanti_TuneAntenna(); }},
          {RadioOp::Mute, [](const OpCall&) { Skanti_Mute(); }},
          {RadioOp::Unmute, [](const OpCall&) { Skanti_Unmute(); }},
          {RadioOp::Close, [](const OpCall&) { Skanti_Close(); }},
          {RadioOp::OnTimer, [](const OpCall& c) { Skanti_OnTimer(c.arg[0].value); }},
          {RadioOp::OnReply, [](const OpCall& c) { Skanti_OnReply(c.reply, c.replyLength); }},
      });
  f.resetState = Skanti_Reset;
  f.holdsBytes = Skanti_HoldsBytes;
  return f;
}();
