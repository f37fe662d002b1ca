/*
 * Turns radio operations into control frames and writes them straight to the radio, past the
 * command queue. The table at the end maps operations to setters, which work out a code or tuning
 * word and hand it to SendFrame. Init starts a keep-alive cycle that the timer operation then
 * continues. No radio state is kept here.
 */
#include "radio/drivers/kachina.h"

#include <initializer_list>

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/radio_calls.h"

namespace {

constexpr uint8_t kStx = 0x02, kEtx = 0x03;
constexpr unsigned kKeepAliveMs = 15000;

// Written at once: this radio never answers in a way the queue could wait for.
void SendFrame(char letter, std::initializer_list<uint8_t> data) {
  // Eight bytes leave room for five data bytes beside STX, the letter and ETX; tuning frames use
  // the most, four. A frame with more data needs a larger array.
  uint8_t frame[8];
  int n = 0;
  frame[n++] = kStx;
  frame[n++] = static_cast<uint8_t>(letter);
  for (uint8_t b : data) frame[n++] = b;
  frame[n++] = kEtx;
  Radio_SendCommandNow(frame, n);
}

void SendTuning(char letter, const char* what, uint32_t hz) {
  uint32_t w = 0;
  if (!K505DSP_TuningWord(hz, &w)) {
    Driver_TraceNotSent("K505DSP %s frequency %u Hz does not fit the tuning word", what, hz);
    return;
  }
  // Most significant byte first, with 01 in the top two bits ahead of the word's 30 bits.
  // 14,000,000 Hz gives the word 0BDDDDDD, sent as 4B DD DD DD.
  SendFrame(letter, {static_cast<uint8_t>(0x40 | ((w >> 24) & 0x3F)), static_cast<uint8_t>(w >> 16),
                     static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
}

void SendModeCode(uint8_t m) { SendFrame('M', {m}); }

}  // namespace

bool K505DSP_TuningWord(uint32_t hz, uint32_t* word) {
  // Summed in 64 bits, since a 32-bit sum would wrap: 4,294,967,295 Hz would become 74,999,999 and
  // pass.
  const uint64_t sum = uint64_t{hz} + 75000000u;
  if (sum > 0xFFFFFFFFu) return false;
  const double w = static_cast<double>(sum) * 2.2369621333;
  // With the 75 MHz offset, this limit falls at about 405 MHz.
  if (w >= static_cast<double>(1u << 30)) return false;
  *word = static_cast<uint32_t>(w);
  return true;
}

uint8_t K505DSP_FilterCode(int tenthsKhz) {
  constexpr int kWidths[] = {35, 27, 24, 21, 17, 10, 5, 2, 1};
  for (int i = 0; i < 9; ++i)
    if (kWidths[i] == tenthsKhz) return static_cast<uint8_t>(i + 1);
  return 1;
}

void K505DSP_SetFrequency(uint32_t hz) { SendTuning('R', "receive", hz); }
void K505DSP_SetTxFrequency(uint32_t hz) { SendTuning('T', "transmit", hz); }
void K505DSP_SetFilter(int tenthsKhz) { SendFrame('B', {K505DSP_FilterCode(tenthsKhz)}); }

void K505DSP_SetMode(int mode) {
  switch (mode) {
    case MODE_LSB:
      K505DSP_SetFilter(27);
      SendModeCode(5);
      return;
    case MODE_USB:
      K505DSP_SetFilter(27);
      SendModeCode(4);
      return;
    // CW, FM and AM send no filter frame, so these modes choose no new filter.
    case MODE_CW:
    case MODE_CWR: SendModeCode(2); return;
    case MODE_FM:
    case MODE_FMW: SendModeCode(3); return;
    case MODE_AM: SendModeCode(1); return;
    default:
      K505DSP_SetFilter(35);
      SendModeCode(4);
      return;
  }
}

void K505DSP_SetVolume(int level) {
  // 0..100 on the radio's scale; 100 must give FF, so in integers.
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  // Multiplied before dividing, so the fraction is lost only at the end: 50 gives 12750 / 100 =
  // 127.
  SendFrame('V', {static_cast<uint8_t>(level * 255 / 100)});
}

void K505DSP_PttOn() { SendFrame('x', {0x01}); }
void K505DSP_PttOff() { SendFrame('x', {0x00}); }
void K505DSP_SendKeepAlive() { SendFrame('d', {0x00}); }

void K505DSP_KeepAliveStep() {
  K505DSP_SendKeepAlive();
  // Keeps the cycle going: the expiry arrives as OnTxPollTimer, which calls this function again.
  DRV(Timer_Start, static_cast<int>(EV_RADIO_TX_POLL_TIMER), kKeepAliveMs);
}

void K505DSP_SendG(bool on) { SendFrame('G', {on ? uint8_t{1} : uint8_t{0}}); }
void K505DSP_SendP(bool on) { SendFrame('p', {on ? uint8_t{1} : uint8_t{0}}); }
void K505DSP_SendW(int n) { SendFrame('W', {static_cast<uint8_t>(n & 0xFF)}); }

void K505DSP_SetChannel(const ChannelRecord* record) {
  if (!record) return;
  K505DSP_SetFrequency(static_cast<uint32_t>(record->rxFrequency));
  K505DSP_SetTxFrequency(static_cast<uint32_t>(record->txFrequency));
  K505DSP_SetMode(record->txMode);
}

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }
// A negative argument becomes at least 2,147,483,648 here, which K505DSP_TuningWord refuses.
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }

}  // namespace

constexpr FamilyOps kKachinaOps = MakeFamilyOps(
    "Kachina",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { K505DSP_SetFrequency(Hz(c)); }},
        {RadioOp::SetTxFrequency, [](const OpCall& c) { K505DSP_SetTxFrequency(Hz(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { K505DSP_SetMode(A0(c)); }},
        {RadioOp::SetVolume, [](const OpCall& c) { K505DSP_SetVolume(A0(c)); }},
        {RadioOp::PttOn, [](const OpCall&) { K505DSP_PttOn(); }},
        {RadioOp::PttOff, [](const OpCall&) { K505DSP_PttOff(); }},
        {RadioOp::Init, [](const OpCall&) { K505DSP_KeepAliveStep(); }},
        {RadioOp::OnTxPollTimer, [](const OpCall&) { K505DSP_KeepAliveStep(); }},
        // Replies and the other radio timers carry nothing this radio needs.
        {RadioOp::OnTimer, [](const OpCall&) {}},
        {RadioOp::OnReply, [](const OpCall&) {}},
    });
