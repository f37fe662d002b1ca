/*
 * Turns tuning, mode, keying and memory requests into the command bytes of five unrelated radio
 * families and hands each finished command to Radio_SendCommand. Plain text goes through SendText,
 * which adds the line end; commands with fixed-width digits or binary fields are built in a local
 * buffer with the DriverFrame helpers. No state is kept between calls, so a command depends on its
 * arguments alone, except in the HF90M upload, which reads the channel database and must keep its
 * order of start line, records, end record and closing command. The tables at the end bind
 * dispatched operations to these functions.
 */
#include "radio/drivers/small_marine.h"

#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

constexpr uint8_t kCr = 0x0D, kLf = 0x0A;
constexpr uint32_t k10MHz = 10000000u, k100MHz = 100000000u;

// A text command with CR (and LF when asked) behind it.
void SendText(const char* text, bool lineFeed = false) {
  uint8_t out[48];
  const size_t n = std::strlen(text);
  // Room for both CR and LF is asked for even when only CR follows, so the limit is 46 characters.
  // A longer text is dropped whole, not cut. The longest built here is the HF90M record with 27.
  if (n + 2 > sizeof out) return;
  std::memcpy(out, text, n);
  size_t len = n;
  out[len++] = kCr;
  if (lineFeed) out[len++] = kLf;
  Radio_SendCommand(out, static_cast<int>(len));
}

// Upper-case hexadecimal without leading zeros.
void PutHexNoZeros(char* out, size_t size, const char* prefix, unsigned v) {
  std::snprintf(out, size, "%s%X", prefix, v);
}

// ---- Furuno ----

void FurunoFrequency(const char* command, const char* what, uint32_t hz) {
  if (hz >= k100MHz) {
    Driver_TraceNotSent("Furuno %s frequency %u Hz does not fit seven digits", what, hz);
    return;
  }
  uint8_t out[16];
  uint8_t* p = out;
  *p++ = static_cast<uint8_t>(command[0]);
  *p++ = static_cast<uint8_t>(command[1]);
  const uint32_t tens = hz / 10;
  // 7100000 Hz gives 710000 in six digits, 14250000 Hz gives 1425000 in seven. The check above
  // keeps the value at 9999999 or less, so seven digits are enough.
  p = DriverFrame_PutDecimal(p, tens, hz < k10MHz ? 6 : 7);
  *p++ = kCr;
  Radio_SendCommand(out, static_cast<int>(p - out));
}

}  // namespace

void Furuno_SetFrequency(uint32_t hz) { FurunoFrequency("FR", "receive", hz); }
void Furuno_SetTxFrequency(uint32_t hz) { FurunoFrequency("FT", "transmit", hz); }

void Furuno_SetMode(int mode) {
  switch (mode) {
    case MODE_USB: SendText("EM1"); return;
    case MODE_CW: SendText("EM4"); return;
    case MODE_AM: SendText("EM2"); return;
    case MODE_RTTY: SendText("EM5"); return;
    // LSB has no case of its own and goes out as EM0, together with the codes that match nothing
    // above.
    default: SendText("EM0"); return;
  }
}

void Furuno_SetVolume(int level) {
  // Two hexadecimal digits at most: a level past the top is the top, not
  // its low byte (256 would have been silence).
  if (level > 255) level = 255;
  char text[8];
  // Level 127 becomes "AF7F", level 5 becomes "AF5", and a negative level is sent as 0.
  PutHexNoZeros(text, sizeof text, "AF", level > 0 ? static_cast<unsigned>(level) : 0u);
  SendText(text);
}

void Furuno_PttOn() { SendText("TXS"); }
void Furuno_PttOff() { SendText("TXR"); }

void Furuno_SetBandwidth(int n) {
  if (n < 2 || n > 7) return;
  char text[8];
  std::snprintf(text, sizeof text, "BW%d", n);
  SendText(text);
}

void Furuno_AgcOn() { SendText("AGS"); }
void Furuno_AgcOff() { SendText("AGR"); }

void Furuno_SetAgc(int n) {
  if (n < 0 || n > 3) return;
  char text[8];
  std::snprintf(text, sizeof text, "AG%d", n);
  SendText(text);
}

void Furuno_SquelchOn() { SendText("SQS"); }
void Furuno_SquelchOff() { SendText("SQR"); }

void Furuno_SetSquelch(int n) {
  if (n <= 0) {
    SendText("SQ0");
    return;
  }
  // Levels 1 to 9 send nothing, so the squelch stays as it was. The first level sent in
  // hexadecimal is 10, as "SQA". There is no upper limit as there is for the volume; the buffer
  // has room for eight digits.
  if (n < 10) return;
  char text[16];
  PutHexNoZeros(text, sizeof text, "SQ", static_cast<unsigned>(n));
  SendText(text);
}

void Furuno_MuteOn() { SendText("MUS"); }
void Furuno_MuteOff() { SendText("MUR"); }

void Furuno_SetNoiseBlanker(int n) {
  char text[16];
  PutHexNoZeros(text, sizeof text, "NB", static_cast<unsigned>(n));
  SendText(text);
}

void Furuno_NoiseBlankerOn() { SendText("NBS"); }
void Furuno_NoiseBlankerOff() { SendText("NBR"); }
void Furuno_AttenuatorOn() { SendText("ATS"); }
void Furuno_AttenuatorOff() { SendText("ATR"); }

// ---- Codan ----

void Codan_SetFrequency(uint32_t hz) {
  if (hz >= k100MHz) {
    Driver_TraceNotSent("Codan frequency %u Hz does not fit five digits", hz);
    return;
  }
  uint8_t out[16];
  std::memcpy(out, "freq ", 5);
  // Whole kHz, the rest cut off: 14250900 Hz is sent as "freq 14250" and 7100000 Hz as "freq
  // 7100".
  uint8_t* p = DriverFrame_PutDecimal(out + 5, hz / 1000, hz < k10MHz ? 4 : 5);
  *p++ = kCr;
  Radio_SendCommand(out, static_cast<int>(p - out));
}

void Codan_SetMode(int mode) {
  switch (mode) {
    case MODE_USB: SendText("mode usb"); return;
    case MODE_AM: SendText("mode am"); return;
    // CW and RTTY end up here too, as only USB and AM have words of their own.
    default: SendText("mode lsb"); return;
  }
}

void Codan_Mute() { SendText("mute selcall"); }
void Codan_Unmute() { SendText("mute off"); }
void Codan_PttOn() { SendText("ptt on voice"); }
void Codan_PttOff() { SendText("ptt off"); }
void Codan_MuteVoice() { SendText("mute voice"); }
void Codan_SoundOn() { SendText("sound on"); }
void Codan_SoundOff() { SendText("sound off"); }
void Codan_SoundNow() { SendText("sound now"); }
void Codan_Sound() { SendText("sound"); }

// ---- HF90M ----

void HF90M_SelectMemory(const ChannelRecord* record) {
  if (!record || record->inUse != 1) return;
  // The radio's number is one higher than the record's, so 254 is the last that fits, as "FF".
  // Record 9 is sent as "C0A".
  if (record->number >= 0xFF) {
    Driver_TraceNotSent("HF90M channel %d does not fit two digits", record->number);
    return;
  }
  uint8_t out[5] = {'C', 0, 0, kCr, kLf};
  DriverFrame_PutHex(out + 1, static_cast<uint32_t>(record->number) + 1, 2);
  Radio_SendCommand(out, 5);
}

void HF90M_Close() {
  const uint8_t esc[3] = {0x1B, 0x1B, 0x1B};
  Radio_SendCommand(esc, 3);
}

void HF90M_SendV(int n) {
  uint8_t out[5] = {'V', 0, 0, kCr, kLf};
  // Only the low byte is sent: 5 gives "V05", and 256 would give "V00".
  DriverFrame_PutHex(out + 1, static_cast<uint32_t>(n) & 0xFF, 2);
  Radio_SendCommand(out, 5);
}

bool HF90M_MemoryRecord(const ChannelRecord& record, char out[28]) {
  const uint32_t r = static_cast<uint32_t>(record.rxFrequency) / 100;
  const uint32_t t = static_cast<uint32_t>(record.txFrequency) / 100;
  // Twenty bits of 100 Hz reach up to 104857500 Hz. Receive and transmit are both checked before
  // anything is written, so out is untouched when the result is false.
  if (r > 0xFFFFF || t > 0xFFFFF) return false;
  // The address is 16 bits: channel 32 and on would collide at x8 mod 256.
  const uint32_t address = static_cast<uint32_t>(record.number) * 8;
  uint8_t flags = 0;
  if (record.rxFrequency == record.txFrequency) flags |= 0x10;
  if (record.rxMode == MODE_USB) flags |= 0x08;
  // Byte count 8, the 16-bit address and record type 00, then eight data bytes beginning with the
  // flags. The two 20-bit frequencies take five bytes, low part first, and share the middle one:
  // its low half is the top of the receive value, its high half the bottom of the transmit value.
  // With 14250000 Hz both ways the value is 0x22CA4 and the bytes are A4 2C 42 CA 22.
  const uint8_t bytes[12] = {0x08,
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address),
                             0x00,
                             flags,
                             static_cast<uint8_t>(r),
                             static_cast<uint8_t>(r >> 8),
                             static_cast<uint8_t>(((t & 0x0F) << 4) | ((r >> 16) & 0x0F)),
                             static_cast<uint8_t>(t >> 4),
                             static_cast<uint8_t>(t >> 12),
                             static_cast<uint8_t>(record.number + 1),
                             0x00};
  unsigned sum = 0;
  uint8_t* p = reinterpret_cast<uint8_t*>(out);
  *p++ = ':';
  for (uint8_t b : bytes) {
    sum += b;
    p = DriverFrame_PutHex(p, b, 2);
  }
  // The checksum brings the sum of the record's bytes to 0 modulo 256. Channel 1 in USB on
  // 14250000 Hz both ways sums to 0x228, so D8 is sent. The outer mask matters when the low byte
  // of the sum is 0, where 0x100 would not fit two digits.
  p = DriverFrame_PutHex(p, (0x100 - (sum & 0xFF)) & 0xFF, 2);
  *p = 0;
  return true;
}

void HF90M_UploadMemories() {
  SendText("L1808", true);
  for (int n = 1; n <= 100; ++n) {
    const ChannelRecord* ch = Db_GetChannel(n);
    if (!ch || ch->inUse != 1) continue;
    char record[28];
    if (!HF90M_MemoryRecord(*ch, record)) {
      Driver_TraceNotSent("HF90M channel %d frequencies do not fit the memory record", n);
      // One channel that does not fit is traced and left out; the upload goes on, so the end
      // record and "V05" are still sent.
      continue;
    }
    SendText(record, true);
  }
  // The Intel HEX end-of-file record; it has to come after the last data record.
  SendText(":00000001FF", true);
  HF90M_SendV(0x05);
}

// ---- RF3200 ----

void RF3200_SelectMemory(int channel) {
  if (channel == 0) channel = 1;
  char text[16];
  // Channel 7 gives "CH 07" and 12 gives "CH 12"; the zero is part of the format, not a field
  // width.
  std::snprintf(text, sizeof text, channel < 10 ? "CH 0%i" : "CH %i", channel);
  SendText(text);
}

// ---- T-BUS ----

uint8_t TBus_ModeByte(int mode) {
  // USB is not listed and takes the default 0x24, as does a code without a case; RTTY shares the
  // LSB byte.
  switch (mode) {
    case MODE_LSB:
    case MODE_RTTY: return 0x14;
    case MODE_CW: return 0x44;
    case MODE_AM: return 0x34;
    default: return 0x24;
  }
}

namespace {

void TBusFrame(uint8_t lead, const char* what, int mode, int32_t frequency) {
  // A negative frequency turns into a value far above 100 MHz here and is refused by the same
  // check.
  const uint32_t hz = static_cast<uint32_t>(frequency);
  if (hz >= k100MHz) {
    Driver_TraceNotSent("TBus %s frequency %u Hz does not fit eight digits", what, hz);
    return;
  }
  uint8_t out[6] = {lead, TBus_ModeByte(mode)};
  // Receive on 14250000 Hz in USB makes the frame C2 24 14 25 00 00.
  DriverFrame_PutBcdMsbFirst(out + 2, hz, 4);
  Radio_SendCommand(out, 6);
}

}  // namespace

void TBus_SetChannel(const ChannelRecord* record) {
  if (record) TBusFrame(0xC2, "receive", record->rxMode, record->rxFrequency);
}

void TBus_SetTxChannel(const ChannelRecord* record) {
  if (record) TBusFrame(0xC3, "transmit", record->txMode, record->txFrequency);
}

// ---- Ops tables ----

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }
// A negative argument becomes a huge unsigned one, which the 100 MHz checks of the Furuno and
// Codan setters then refuse.
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }
void Acknowledge(const OpCall&) { Radio_CommandAcknowledged(); }

}  // namespace

constexpr FamilyOps kFurunoOps = MakeFamilyOps(
    "Furuno", {
                  {RadioOp::SetFrequency, [](const OpCall& c) { Furuno_SetFrequency(Hz(c)); }},
                  {RadioOp::SetTxFrequency, [](const OpCall& c) { Furuno_SetTxFrequency(Hz(c)); }},
                  {RadioOp::SetMode, [](const OpCall& c) { Furuno_SetMode(A0(c)); }},
                  {RadioOp::SetVolume, [](const OpCall& c) { Furuno_SetVolume(A0(c)); }},
                  {RadioOp::PttOn, [](const OpCall&) { Furuno_PttOn(); }},
                  {RadioOp::PttOff, [](const OpCall&) { Furuno_PttOff(); }},
                  {RadioOp::OnReply, Acknowledge},
              });

constexpr FamilyOps kCodanOps = MakeFamilyOps(
    "Codan", {
                 {RadioOp::SetFrequency, [](const OpCall& c) { Codan_SetFrequency(Hz(c)); }},
                 {RadioOp::SetMode, [](const OpCall& c) { Codan_SetMode(A0(c)); }},
                 {RadioOp::Mute, [](const OpCall&) { Codan_Mute(); }},
                 {RadioOp::Unmute, [](const OpCall&) { Codan_Unmute(); }},
                 {RadioOp::PttOn, [](const OpCall&) { Codan_PttOn(); }},
                 {RadioOp::PttOff, [](const OpCall&) { Codan_PttOff(); }},
                 {RadioOp::OnReply, Acknowledge},
             });

// The upload and the "V" command have no entry, so they run only when called directly.
constexpr FamilyOps kHf90mOps = MakeFamilyOps(
    "HF90M", {
                 {RadioOp::SelectMemory, [](const OpCall& c) { HF90M_SelectMemory(c.arg[0].record); }},
                 {RadioOp::Close, [](const OpCall&) { HF90M_Close(); }},
                 {RadioOp::OnReply, Acknowledge},
             });

constexpr FamilyOps kRf3200Ops = MakeFamilyOps(
    "RF3200", {
                  {RadioOp::SelectMemory, [](const OpCall& c) { RF3200_SelectMemory(A0(c)); }},
                  {RadioOp::OnReply, Acknowledge},
              });

constexpr FamilyOps kTbusOps = MakeFamilyOps(
    "TBus", {
                {RadioOp::SetChannel, [](const OpCall& c) { TBus_SetChannel(c.arg[0].record); }},
                {RadioOp::SetTxChannel, [](const OpCall& c) { TBus_SetTxChannel(c.arg[0].record); }},
                {RadioOp::OnReply, Acknowledge},
            });
