/*
 * Builds the receivers' ASCII commands and queues them. Operations enter through kPcrOps, and each
 * command, fixed or computed, leaves through SendLine, which adds the LF. SendHex serves the
 * commands that end in a byte value. No state is kept here: a tuning call carries both frequency
 * and mode, and any reply acknowledges the command.
 */
#include "radio/drivers/pcr.h"

#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace {

void SendLine(const char* text) {
  // Room for 31 characters and the LF; the longest command, the tuning line, has 18. The text's
  // closing NUL is not sent.
  uint8_t line[32];
  const size_t n = std::strlen(text);
  std::memcpy(line, text, n);
  line[n] = '\n';
  Radio_SendCommand(line, static_cast<int>(n + 1));
}

// A command of fixed text and two hexadecimal digits.
void SendHex(const char* head, int value) {
  char text[16];
  const size_t n = std::strlen(head);
  std::memcpy(text, head, n);
  DriverFrame_PutHex(reinterpret_cast<uint8_t*>(text) + n, static_cast<uint32_t>(value & 0xFF), 2);
  // SendLine measures the text with strlen, so it must be closed here. The head may have up to 13
  // characters.
  text[n + 2] = '\0';
  SendLine(text);
}

struct ModePair {
  int mode;
  const char* pair;  // mode digits and filter digits
};

constexpr ModePair kModes[] = {
    {MODE_LSB, "0000"}, {MODE_USB, "0100"}, {MODE_CW, "0300"}, {MODE_FM, "0502"},
    {MODE_FMW, "0600"}, {MODE_AM, "0201"}, {13, "0200"},
};

const char* ModeDigits(int mode) {
  for (const ModePair& m : kModes)
    if (m.mode == mode) return m.pair;
  // An unlisted mode is sent with the same digits as LSB.
  return "0000";
}

}  // namespace

void PCR_SetFrequencyMode(uint32_t hz, int mode) {
  char text[24] = "K0";
  // Digits fill 2 to 11, mode and filter 12 to 15, and the last copy brings "00" with the NUL.
  // 145,500,000 Hz in FM gives K00145500000050200.
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text) + 2, hz, 10);  // every 32-bit value fits
  std::memcpy(text + 12, ModeDigits(mode), 4);
  std::memcpy(text + 16, "00", 3);
  SendLine(text);
}

void PCR_SetVolume(int level) {
  // 0..100 on the receiver's scale; 100 must give FF, so in integers.
  if (level < 0) level = 0;
  // Without the clamp SendHex would keep only the low byte: 101 gives 257, sent as 01. Level 50
  // gives 12750 / 100 = 127, so J407F.
  if (level > 100) level = 100;
  SendHex("J40", level * 255 / 100);
}

void PCR_Mute() { SendLine("J4000"); }
// Sends the fixed value of level 50, not the level set before the mute.
void PCR_Unmute() { SendLine("J407F"); }
void PCR_RemoteOn() { SendLine("H101"); }
void PCR_RemoteOff() { SendLine("H100"); }
void PCR_SendJ4701() { SendLine("J4701"); }
void PCR_SendJ4700() { SendLine("J4700"); }
void PCR_SendJ4501() { SendLine("J4501"); }
void PCR_SendJ4380() { SendLine("J4380"); }
void PCR_Close() { SendLine("H100"); }
void PCR_SendJ4100() { SendLine("J4100"); }
void PCR_SendJ4500() { SendLine("J4500"); }
void PCR_SendJ43(int value) { SendHex("J43", value); }

void PCR1000_Init() {
  SendLine("H101");
  SendLine("J407F");
}

// Order matters to the queue: the lines go out as listed, H100 before H101, and the volume near
// the end.
void PCR1500_Init() {
  for (const char* c : {"H100", "H1?", "H101", "G105", "J5100", "J5000", "J4500", "J4600", "J4700", "J407F", "J4100"})
    SendLine(c);
}

void PCR_OnReply(const uint8_t*, int) { Radio_CommandAcknowledged(); }

namespace {

int A(const OpCall& c, int i) { return c.arg[i].value; }

}  // namespace

// In the Init entry a missing model gets the PCR-1000 set-up.
constexpr FamilyOps kPcrOps = MakeFamilyOps(
    "PCR",
    {
        {RadioOp::SetFrequencyMode,
         [](const OpCall& c) { PCR_SetFrequencyMode(static_cast<uint32_t>(A(c, 0)), A(c, 1)); }},
        {RadioOp::SetVolume, [](const OpCall& c) { PCR_SetVolume(A(c, 0)); }},
        {RadioOp::Mute, [](const OpCall&) { PCR_Mute(); }},
        {RadioOp::Unmute, [](const OpCall&) { PCR_Unmute(); }},
        {RadioOp::RemoteOn, [](const OpCall&) { PCR_RemoteOn(); }},
        {RadioOp::RemoteOff, [](const OpCall&) { PCR_RemoteOff(); }},
        {RadioOp::SendJ4701, [](const OpCall&) { PCR_SendJ4701(); }},
        {RadioOp::SendJ4700, [](const OpCall&) { PCR_SendJ4700(); }},
        {RadioOp::SendJ4501, [](const OpCall&) { PCR_SendJ4501(); }},
        {RadioOp::SendJ4380, [](const OpCall&) { PCR_SendJ4380(); }},
        // The two receivers share the table; each sets up its own way.
        {RadioOp::Init,
         [](const OpCall& c) { c.model && c.model->type == RADIO_PCR1500 ? PCR1500_Init() : PCR1000_Init(); }},
        {RadioOp::Close, [](const OpCall&) { PCR_Close(); }},
        {RadioOp::OnReply, [](const OpCall& c) { PCR_OnReply(c.reply, c.replyLength); }},
    });
