#include "radio/drivers/jsb196.h"

#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace jsb196 {

struct Copy {
  bool check;  // the frame ends with the check nibble
};

}  // namespace jsb196

using jsb196::Copy;

constexpr Copy kJsb196 = {true};
constexpr Copy kJsb196Gm = {false};

namespace {

constexpr uint8_t SOH = 0x01, ESC = 0x1B;

const Copy* CopyOf(const RadioModel* row) {
  return row && row->family == FAMILY_JSB196 ? static_cast<const Copy*>(row->driver.family) : nullptr;
}

// SOH, the length byte (itself, ESC and the text, unless the command has its
// own), ESC, the text and, for the JSB-196, the exclusive-or of every byte
// after SOH kept to its low four bits.
void SendFrame(const Copy& copy, const char* text, int length = -1) {
  const size_t n = std::strlen(text);
  DriverCommand cmd;
  cmd.Byte(SOH).Byte(static_cast<uint8_t>(length >= 0 ? length : static_cast<int>(n) + 2)).Byte(ESC).Text(text);
  if (copy.check) cmd.Byte(DriverFrame_XorChecksum(cmd.Data() + 1, n + 2) & 0x0F);
  cmd.Send();
}

// "FR" or "FT" and six digits of the frequency in hundreds of Hz; from
// 100 MHz the field cannot hold it and nothing is sent.
void SendFrequency(const RadioModel* row, const Copy& copy, const char* lead, int value) {
  const uint32_t hz = static_cast<uint32_t>(value);
  if (!DriverFrame_FitsDigits(hz / 100, 6)) {
    Driver_TraceNotSent("%s frequency %u Hz does not fit the radio's field", row->prefix, hz);
    return;
  }
  char text[9];
  std::memcpy(text, lead, 2);
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text) + 2, hz / 100, 6);
  text[8] = '\0';
  SendFrame(copy, text);
}

char ModeDigit(int mode) {
  switch (mode) {
    case MODE_USB: return '0';
    case MODE_CW: return '3';
    case MODE_AM: return '4';
    case MODE_RTTY: return '2';
    default: return '5';  // LSB and every code not listed
  }
}

template <void (*Fn)(const OpCall&, const Copy&)>
void WithCopy(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) Fn(c, *copy);
}

void SetFrequency(const OpCall& c, const Copy& copy) { SendFrequency(c.model, copy, "FR", c.arg[0].value); }
void SetTxFrequency(const OpCall& c, const Copy& copy) { SendFrequency(c.model, copy, "FT", c.arg[0].value); }

void SetMode(const OpCall& c, const Copy& copy) {
  const char text[] = {'M', ModeDigit(c.arg[0].value), '\0'};
  SendFrame(copy, text);
}

// "CH" and five digits of the memory channel; its frame's length byte is
// 0x0A, one more than its text gives, as the radio takes it.
void SelectMemory(const OpCall& c, const Copy& copy) {
  const int n = c.arg[0].value;
  if (n < 0 || n > 99999) {
    Driver_TraceNotSent("%s memory channel %d does not fit the radio's field", c.model->prefix, n);
    return;
  }
  char text[8] = "CH";
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text) + 2, static_cast<uint32_t>(n), 5);
  text[7] = '\0';
  SendFrame(copy, text, 0x0A);
}

template <const char* Text>
void Fixed(const OpCall& c, const Copy& copy) {
  (void)c;
  SendFrame(copy, Text);
}

constexpr char kPttOn[] = "I2", kPttOff[] = "I0", kMute[] = "SP1", kUnmute[] = "SP0";

}  // namespace

bool Jsb196_Send(int radioType, const char* text) {
  const Copy* copy = CopyOf(&Radio_Model(radioType));
  if (!copy || !text) return false;
  for (const char* fixed :
       {"C", "CH", "A1", "A0", "T1", "T0", "At1", "At0", "NR0", "NR1", "NR2", "NR3", "SQ00"}) {
    if (std::strcmp(text, fixed) == 0) {
      SendFrame(*copy, fixed);
      return true;
    }
  }
  return false;
}

constexpr FamilyOps kJsb196Ops = MakeFamilyOps(
    "JSB-196",
    {
        {RadioOp::SetFrequency, WithCopy<SetFrequency>},
        {RadioOp::SetTxFrequency, WithCopy<SetTxFrequency>},
        {RadioOp::SetMode, WithCopy<SetMode>},
        {RadioOp::SelectMemory, WithCopy<SelectMemory>},
        {RadioOp::PttOn, WithCopy<Fixed<kPttOn>>},
        {RadioOp::PttOff, WithCopy<Fixed<kPttOff>>},
        {RadioOp::Mute, WithCopy<Fixed<kMute>>},
        {RadioOp::Unmute, WithCopy<Fixed<kUnmute>>},
        // A reply changes nothing; the queue moves on its own pacing.
        {RadioOp::OnReply, [](const OpCall&) {}},
    });
