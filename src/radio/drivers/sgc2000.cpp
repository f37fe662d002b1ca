/*
 * Sends channel data and short commands to the radio in counted, checksummed frames, and reads its
 * clock. Operations enter through kSgc2000Ops; the channel functions pack frequencies and memory
 * numbers as decimal digits and send nothing if one does not fit. The clock read is a two-step
 * exchange held in g_sgc: SGC2000_ReadDateTime asks for the date, SGC2000_OnReply stores it and
 * asks for the time, and SGC2000_LastDateTime returns what has arrived.
 */
#include "radio/drivers/sgc2000.h"

#include <cstring>
#include <initializer_list>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

// The date and time read of the library, stepped by the radio's replies.
enum class Read { Idle, Date, Time };

struct Sgc2000State {
  Read read = Read::Idle;
  Sgc2000DateTime last;
};

Sgc2000State g_sgc;

// Header (count of the bytes between it and the checksum), opcode, data,
// checksum over opcode and data.
void SendFrame(std::initializer_list<uint8_t> body) {
  // Room for 14 bytes of opcode and data; the longest body, a stored channel, has ten. Selecting
  // memory 12 gives 03 81 12 00 93, the 93 being 81 + 12 + 00.
  uint8_t frame[16];
  int n = 0;
  frame[n++] = static_cast<uint8_t>(body.size());
  for (uint8_t b : body) frame[n++] = b;
  frame[n] = DriverFrame_SumChecksum(frame + 1, static_cast<size_t>(n - 1));
  ++n;
  Radio_SendCommand(frame, n);
}

// Both frequencies must fit before the caller sends, so no frame goes out with half a channel.
bool Fields(const ChannelRecord* r, uint8_t rx[3], uint8_t tx[3]) {
  if (!SGC2000_FrequencyField(static_cast<uint32_t>(r->rxFrequency), rx)) {
    Driver_TraceNotSent("SGC2000 receive frequency %u Hz does not fit the radio's field",
                        static_cast<uint32_t>(r->rxFrequency));
    return false;
  }
  if (!SGC2000_FrequencyField(static_cast<uint32_t>(r->txFrequency), tx)) {
    Driver_TraceNotSent("SGC2000 transmit frequency %u Hz does not fit the radio's field",
                        static_cast<uint32_t>(r->txFrequency));
    return false;
  }
  return true;
}

bool MemoryNumber(int channel, uint8_t* out) {
  if (channel < 0 || channel > 99) {
    Driver_TraceNotSent("SGC2000 memory channel %d outside 0..99", channel);
    return false;
  }
  *out = DriverFrame_Bcd2(static_cast<uint32_t>(channel));
  return true;
}

int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace

bool SGC2000_FrequencyField(uint32_t hz, uint8_t out[3]) {
  if (hz >= 100000000u) return false;
  // The lowest digit pair comes first, and the tens and units of Hz are dropped: 14,257,300 Hz
  // becomes 73 25 14.
  out[0] = static_cast<uint8_t>(DriverFrame_Digit(hz, 3) << 4 | DriverFrame_Digit(hz, 2));
  out[1] = static_cast<uint8_t>(DriverFrame_Digit(hz, 5) << 4 | DriverFrame_Digit(hz, 4));
  out[2] = static_cast<uint8_t>(DriverFrame_Digit(hz, 7) << 4 | DriverFrame_Digit(hz, 6));
  return true;
}

uint8_t SGC2000_ModeByte(int mode) {
  switch (mode) {
    case MODE_LSB: return 0x61;
    case MODE_CW: return 0xE1;
    case MODE_FM: return 0x81;
    case MODE_AM: return 0x01;
    case MODE_FSK: return 0x91;
    case MODE_CWR: return 0xC1;
    // USB and every mode not listed.
    default: return 0x41;
  }
}

void SGC2000_SetChannel(const ChannelRecord* r) {
  uint8_t rx[3], tx[3];
  if (!r || !Fields(r, rx, tx)) return;
  SendFrame({0x85, rx[0], rx[1], rx[2], tx[0], tx[1], tx[2], SGC2000_ModeByte(r->rxMode)});
}

void SGC2000_SelectMemory(int channel) {
  uint8_t n = 0;
  if (MemoryNumber(channel, &n)) SendFrame({0x81, n, 0x00});
}

void SGC2000_SendOp93() { SendFrame({0x93}); }

void SGC2000_StoreChannel(const ChannelRecord* r) {
  uint8_t rx[3], tx[3], n = 0;
  if (!r || !MemoryNumber(r->number, &n) || !Fields(r, rx, tx)) return;
  // A stored channel tells only USB from the rest, and bit 04 marks a differing transmit
  // frequency: USB with a split gives 45 hex.
  uint8_t mode = r->rxMode == MODE_USB ? 0x41 : 0x61;
  if (r->txFrequency != r->rxFrequency) mode |= 0x04;
  SendFrame({0x84, n, 0x00, rx[0], rx[1], rx[2], tx[0], tx[1], tx[2], mode});
}

void SGC2000_Send80() { SendFrame({0x80}); }
void SGC2000_Send8D(bool second) { SendFrame({0x8D, second ? uint8_t{0x49} : uint8_t{0x41}}); }

void SGC2000_Send88() {
  // Its header says 11, not the count of one byte.
  const uint8_t frame[] = {0x11, 0x88, 0x88};
  Radio_SendCommand(frame, 3);
}

void SGC2000_Send82() {
  const uint8_t frame[] = {0x00, 0x82, 0x18, 0x41, 0x59};  // sent without a checksum
  Radio_SendCommand(frame, 5);
}

void SGC2000_ReadDateTime() {
  // Starting again in mid-read goes back to the date step; values read earlier stay until replies
  // replace them.
  g_sgc.read = Read::Date;
  SendFrame({0x97});
}

void SGC2000_OnReply(const uint8_t* b, int len) {
  if (!b || len < 1) return;
  // Comes before the clock checks, so a reply with a low header releases its command even when it
  // is no clock reply.
  if (b[0] < 0x10) Radio_CommandAcknowledged();
  // The terminator (00) closes the reply; before it, the checksum is the
  // sum of the bytes between the header and itself.
  int n = len;
  if (n > 0 && b[n - 1] == 0x00) --n;
  // Six bytes are the header, 81, three values and the checksum. Date and time replies look alike,
  // so only the read state tells which one this is.
  if (g_sgc.read == Read::Idle || n < 6 || b[1] != 0x81) return;
  // A wrong sum leaves the state as it was, still waiting. In 04 81 31 12 24 E8 00 the 00 is cut,
  // and 81 + 31 + 12 + 24 gives E8: 31 December 2024.
  if (DriverFrame_SumChecksum(b + 1, static_cast<size_t>(n - 2)) != b[n - 1]) return;
  if (g_sgc.read == Read::Date) {
    const int yy = FromBcd(b[4]);
    g_sgc.last.day = FromBcd(b[2]);
    g_sgc.last.month = FromBcd(b[3]);
    // Two digits of year pivot at 70: 70 is 1970 and 69 is 2069.
    g_sgc.last.year = yy >= 70 ? 1900 + yy : 2000 + yy;
    g_sgc.last.dateRead = true;
    g_sgc.read = Read::Time;
    SendFrame({0x96});
  } else {
    g_sgc.last.hour = FromBcd(b[2]);
    g_sgc.last.minute = FromBcd(b[3]);
    g_sgc.last.second = FromBcd(b[4]);
    g_sgc.last.timeRead = true;
    g_sgc.read = Read::Idle;
  }
}

Sgc2000DateTime SGC2000_LastDateTime() { return g_sgc.last; }
void SGC2000_ResetForTest() { g_sgc = Sgc2000State(); }

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }

}  // namespace

constexpr FamilyOps kSgc2000Ops = [] {
  FamilyOps f = MakeFamilyOps(
      "SGC-2000",
      {
          {RadioOp::SetChannel, [](const OpCall& c) { SGC2000_SetChannel(c.arg[0].record); }},
          {RadioOp::SelectMemory, [](const OpCall& c) { SGC2000_SelectMemory(A0(c)); }},
          {RadioOp::SendOp93, [](const OpCall&) { SGC2000_SendOp93(); }},
          {RadioOp::SendOp93Copy, [](const OpCall&) { SGC2000_SendOp93(); }},
          {RadioOp::OnReply, [](const OpCall& c) { SGC2000_OnReply(c.reply, c.replyLength); }},
      });
  // Despite its name, the reset function is also the family's own: it drops a read in progress and
  // the last date and time. The lambda lets this field be set while the table stays constexpr.
  f.resetState = SGC2000_ResetForTest;
  return f;
}();
