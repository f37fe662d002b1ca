/*
 * Turns radio operations into binary frames for the send queue and the radio's identity replies
 * into printed lines. Calls enter through kMicomOps, whose entries unpack the arguments and call a
 * Micom_ function; the sending functions end in SendFrame, which adds count, checksum and end
 * byte. Replies come in through the Identify entry, where Micom_Identify matches the header bytes
 * and PrintMicom prints the text. The state used between calls is KenwoodModelId, which keeps the
 * combined identity frame from printing again once it is set.
 */
#include "radio/drivers/micom.h"

#include <initializer_list>
#include <string>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/radio.h"
#include "radio/radio_internal.h"

namespace {

constexpr uint8_t kEtx = 0x03;

// "$", the count (opcode and data), 18, opcode, data, the sum of all bytes
// before it, ETX.
void SendFrame(uint8_t opcode, std::initializer_list<uint8_t> data) {
  // Six of the 16 bytes are framing and opcode, so data may hold at most ten; the longest here is
  // the five of Micom_SetFrequency. Volume 50 goes out as 24 03 18 2B 32 00 9C 03, where 9C is the
  // sum of the six bytes before it.
  uint8_t frame[16];
  int n = 0;
  frame[n++] = '$';
  frame[n++] = static_cast<uint8_t>(1 + data.size());
  frame[n++] = 0x18;
  frame[n++] = opcode;
  for (uint8_t b : data) frame[n++] = b;
  frame[n] = DriverFrame_SumChecksum(frame, static_cast<size_t>(n));
  ++n;
  frame[n++] = kEtx;
  Radio_SendCommand(frame, n);
}

uint8_t Low8(int v) { return static_cast<uint8_t>(v & 0xFF); }

struct MicomLine {
  const char* label;
  int first, last;  // reply bytes shown
};

void PrintMicom(const uint8_t* bytes, int len, const MicomLine& l) {
  if (l.last >= len) return;  // only when every byte shown is there
  std::string text = std::string("MICOM ") + l.label + ": = ";
  for (int i = l.first; i <= l.last; ++i) text += static_cast<char>(bytes[i]);
  text += " ";
  Radio_PrintEvent(text.c_str());
}

}  // namespace

void Micom_Identify(const uint8_t* b, int len) {
  const MicomLine serial{"Serial Number", 8, 14}, radioHw{"Radio HW Ver", 8, 14},
      radioSw{"Radio SW Ver", 8, 14}, chSw{"CH SW Ver", 8, 12}, chHw{"CH HW Ver", 8, 12},
      code{"Radio Code", 8, 17}, card{"Radio Card", 4, 11};
  if (len < 4) return;
  if (b[1] == 0x2A && b[2] == 0x81 && b[3] == 0x1E) {
    PrintMicom(b, len, card);
    return;
  }
  // Bytes 6 and 7 are read next, hence the minimum of eight. They hold the field's address and
  // length, and the count in b[1] is that length plus five: 0D with 08, 15 with 10, CD with C8.
  if (len < 8 || b[2] != 0x81 || b[3] != 0x20 || b[4] != 0 || b[5] != 0) return;
  if (b[1] == 0x15 && b[6] == 0x0C && b[7] == 0x10) PrintMicom(b, len, serial);
  else if (b[1] == 0x0D && b[6] == 0x2C && b[7] == 0x08) PrintMicom(b, len, radioHw);
  else if (b[1] == 0x0D && b[6] == 0x00 && b[7] == 0x08) PrintMicom(b, len, radioSw);
  else if (b[1] == 0x0D && b[6] == 0x34 && b[7] == 0x08) PrintMicom(b, len, chSw);
  else if (b[1] == 0x0D && b[6] == 0x3C && b[7] == 0x08) PrintMicom(b, len, chHw);
  else if (b[1] == 0x15 && b[6] == 0x1C && b[7] == 0x10) PrintMicom(b, len, code);
  else if (b[1] == 0xCD && b[6] == 0x00 && b[7] == 0xC8 && KenwoodModelId == 0) {
    // The combined frame: all six lines once per set-up, and only when the
    // frame carries every byte they show.
    if (len <= 72) return;
    // The block starts at address 0, so the field at address a lies at byte 8 + a: CH SW Ver, at
    // 34 hex or 52, begins at byte 60.
    PrintMicom(b, len, {"CH SW Ver", 60, 64});
    PrintMicom(b, len, {"CH HW Ver", 68, 72});
    PrintMicom(b, len, {"Radio SW Ver", 8, 14});
    PrintMicom(b, len, {"Radio HW Ver", 52, 58});
    PrintMicom(b, len, {"Radio Code", 36, 45});
    PrintMicom(b, len, {"Serial Number", 20, 26});
    // Set only after printing, so a frame too short to print still leaves a later complete one its
    // turn.
    KenwoodModelId = 1;
  }
}

void Micom_SetFrequency(uint32_t hz) {
  // A zero byte, then the frequency high byte first: 14,200,000 Hz goes as 00 00 D8 AC C0.
  SendFrame(0x05, {0x00, Low8(static_cast<int>(hz >> 24)), Low8(static_cast<int>(hz >> 16)),
                   Low8(static_cast<int>(hz >> 8)), Low8(static_cast<int>(hz))});
}

void Micom_SetChannelFrequency(const ChannelRecord* record) {
  if (record) Micom_SetFrequency(static_cast<uint32_t>(record->rxFrequency));
}

void Micom_SetMode(int mode) { SendFrame(0x03, {0x00, mode == MODE_LSB ? uint8_t{0} : uint8_t{1}}); }

void Micom_SetModeFilter(int mode) {
  switch (mode) {
    case MODE_LSB:
    case MODE_USB:
      // LSB and USB share this modulation code, so the 03 frame that follows is what tells them
      // apart.
      SendFrame(0x0D, {0x00, 0x00, 0x00});
      Micom_SetMode(mode);
      return;
    case MODE_FM: SendFrame(0x0D, {0x00, 0x01, 0x00}); return;
    case MODE_AM: SendFrame(0x0D, {0x00, 0x02, 0x00}); return;
    default: return;
  }
}

// Only the low byte travels, here and in the volume: 300 would go as 2C hex.
void Micom_SelectMemory(int channel) { SendFrame(0x01, {0x00, 0x00, Low8(channel)}); }
void Micom_SetVolume(int level) { SendFrame(0x2B, {Low8(level), 0x00}); }
void Micom_PttOn() { SendFrame(0x13, {}); }
void Micom_PttOff() { SendFrame(0x14, {}); }
// The reply to this one request is the combined frame that Micom_Identify knows by address 00 and
// length C8.
void Micom_Init() { Micom_ReadIdentity(0x00, 0xC8); }
void Micom_ReadIdentity(uint8_t address, uint8_t length) { SendFrame(0x24, {0x00, 0x00, address, length}); }
void Micom_SendOp09(bool on) { SendFrame(0x09, {0x00, on ? uint8_t{1} : uint8_t{0}}); }
void Micom_SendOpF2() { SendFrame(0xF2, {}); }
void Micom_SendOpF1() { SendFrame(0xF1, {}); }

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }

}  // namespace

constexpr FamilyOps kMicomOps = MakeFamilyOps(
    "MICOM",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { Micom_SetFrequency(static_cast<uint32_t>(A0(c))); }},
        {RadioOp::SetChannelFrequency, [](const OpCall& c) { Micom_SetChannelFrequency(c.arg[0].record); }},
        {RadioOp::SetMode, [](const OpCall& c) { Micom_SetMode(A0(c)); }},
        {RadioOp::SetModeFilter, [](const OpCall& c) { Micom_SetModeFilter(A0(c)); }},
        {RadioOp::SelectMemory, [](const OpCall& c) { Micom_SelectMemory(A0(c)); }},
        {RadioOp::SetVolume, [](const OpCall& c) { Micom_SetVolume(A0(c)); }},
        {RadioOp::PttOn, [](const OpCall&) { Micom_PttOn(); }},
        {RadioOp::PttOff, [](const OpCall&) { Micom_PttOff(); }},
        {RadioOp::Init, [](const OpCall&) { Micom_Init(); }},
        // Its replies acknowledge nothing: the queue moves on by its timer.
        {RadioOp::OnReply, [](const OpCall&) {}},
        {RadioOp::Identify, [](const OpCall& c) { Micom_Identify(c.reply, c.replyLength); }},
    });
