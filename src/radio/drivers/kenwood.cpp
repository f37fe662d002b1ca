#include "radio/drivers/kenwood.h"

#include <cstring>

#include "core/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Copies text into the slot and queues it.
void SendText(uint8_t* slot, const char* text) {
  if (!slot) return;
  int n = static_cast<int>(std::strlen(text));
  std::memcpy(slot, text, static_cast<size_t>(n));
  Radio_SendCommand(slot, n);
}

void SendFixed(const char* text) { SendText(Radio_NextCommandSlot(), text); }

void SendFrequency(uint8_t* slot, const char* name, uint32_t hz) {
  if (!slot) return;
  uint8_t field[11];
  if (!Kenwood_FrequencyField(hz, field)) {
    if (Db_IsTraceCommands())
      Display_Print("[%s][%s][Kenwood frequency %u Hz does not fit the radio's field: not sent]\n",
                    Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), hz);
    return;
  }
  slot[0] = static_cast<uint8_t>(name[0]);
  slot[1] = static_cast<uint8_t>(name[1]);
  std::memcpy(slot + 2, field, 11);
  slot[13] = ';';
  Radio_SendCommand(slot, 14);
}

void SendDigitCommand(uint8_t* slot, const char* name, int value, int digits) {
  if (!slot) return;
  int n = 0;
  for (const char* p = name; *p; ++p) slot[n++] = static_cast<uint8_t>(*p);
  if (value < 0) value = 0;
  DriverFrame_PutDecimal(slot + n, static_cast<uint32_t>(value), digits);
  n += digits;
  slot[n++] = ';';
  Radio_SendCommand(slot, n);
}

const char* FilterCode1(int code) {
  switch (code) {
    case 0: return "001";
    case 3: return "005";
    case 4: return "007";
    case 5: return "009";
    case 6: return "010";
    default: return nullptr;
  }
}

const char* FilterCode2(int code) {
  switch (code) {
    case 1: return "002";
    case 2: return "003";
    case 3: return "005";
    case 4: return "007";
    case 5: return "009";
    case 6: return "010";
    default: return nullptr;
  }
}

}  // namespace

bool Kenwood_FrequencyField(uint32_t hz, uint8_t* out) {
  if (hz >= 1000000000u) return false;
  out[0] = '0';
  out[1] = '0';
  DriverFrame_PutDecimal(out + 2, hz, 9);
  return true;
}

char Kenwood_ModeChar(int mode) {
  switch (mode) {
    case 0: return '1';
    case 1: return '2';
    case 2: return '3';
    case 3: return '4';
    case 5: return '5';
    case 6: return '6';
    case 8: return '7';
    case 9: return '8';
    case 10: return '9';
    case 21: return '1';
    case 22: return '2';
    default: return '2';
  }
}

void Kenwood_QueryId(uint8_t* slot) { SendText(slot, "ID;"); }
void Kenwood_SetFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "FA", hz); }
void Kenwood_SetTxFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "FB", hz); }
void Kenwood_SelectRxVfo(uint8_t* slot, int vfo) { SendDigitCommand(slot, "FR", vfo, 1); }
void Kenwood_SelectTxVfo(uint8_t* slot, int vfo) { SendDigitCommand(slot, "FT", vfo, 1); }

void Kenwood_SetMode(uint8_t* slot, int mode, int modelId) {
  if (!slot) return;
  // The data-mode command goes first, from a slot of its own, only for the
  // sideband modes of the models that have one.
  bool data = mode == 21 || mode == 22;
  if (mode == 0 || mode == 1 || data) {
    if (modelId == 21) data ? Kenwood_SendDA1() : Kenwood_SendDA0();
    else if (modelId == 22) data ? Kenwood_SendMS10010() : Kenwood_SendMS01000();
  }
  char text[4] = {'M', 'D', Kenwood_ModeChar(mode), ';'};
  std::memcpy(slot, text, 4);
  Radio_SendCommand(slot, 4);
}

void Kenwood_SetVolume(uint8_t* slot, int level) { SendDigitCommand(slot, "AG0", level, 3); }
void Kenwood_PttOn(uint8_t* slot) { SendText(slot, "TX;"); }
void Kenwood_PttOnTX0(uint8_t* slot) { SendText(slot, "TX0;"); }
void Kenwood_PttOnTX1(uint8_t* slot) { SendText(slot, "TX1;"); }
void Kenwood_PttOnTX1Copy(uint8_t* slot) { SendText(slot, "TX1;"); }
void Kenwood_PttOff(uint8_t* slot) { SendText(slot, "RX;"); }
void Kenwood_SendSL(uint8_t* slot, int value) { SendDigitCommand(slot, "SL", value, 2); }
void Kenwood_SendSH(uint8_t* slot, int value) { SendDigitCommand(slot, "SH", value, 2); }

void Kenwood_SendFL(uint8_t* slot, int filter1, int filter2) {
  const char* a = FilterCode1(filter1);
  const char* b = FilterCode2(filter2);
  if (!slot || !a || !b) return;  // no command is defined for other codes
  char text[10];
  std::memcpy(text, "FL", 2);
  std::memcpy(text + 2, a, 3);
  std::memcpy(text + 5, b, 3);
  text[8] = ';';
  text[9] = '\0';
  SendText(slot, text);
}

void Kenwood_OnReply(const uint8_t*, int) { Radio_CommandAcknowledged(); }

void Kenwood_SendAI0() { SendFixed("AI0;"); }
void Kenwood_SendSC0() { SendFixed("SC0;"); }
void Kenwood_SendRT0() { SendFixed("RT0;"); }
void Kenwood_SendXT0() { SendFixed("XT0;"); }
void Kenwood_SendSL00() { SendFixed("SL00;"); }
void Kenwood_SendSH00() { SendFixed("SH00;"); }
void Kenwood_SendSB0() { SendFixed("SB0;"); }
void Kenwood_SendMX0() { SendFixed("MX0;"); }
void Kenwood_SendAN1() { SendFixed("AN1;"); }
void Kenwood_SendBC0() { SendFixed("BC0;"); }
void Kenwood_SendEQ0() { SendFixed("EQ0;"); }
void Kenwood_SendGT062() { SendFixed("GT062;"); }
void Kenwood_SendNR0() { SendFixed("NR0;"); }
void Kenwood_SendNT0() { SendFixed("NT0;"); }
void Kenwood_SendPR0() { SendFixed("PR0;"); }
void Kenwood_SendRA00() { SendFixed("RA00;"); }
void Kenwood_SendAL000() { SendFixed("AL000;"); }
void Kenwood_SendAM0() { SendFixed("AM0;"); }
void Kenwood_SendDL000() { SendFixed("DL000;"); }
void Kenwood_SendGT002() { SendFixed("GT002;"); }
void Kenwood_SendGT001() { SendFixed("GT001;"); }
void Kenwood_SendDA1() { SendFixed("DA1;"); }
void Kenwood_SendDA0() { SendFixed("DA0;"); }
void Kenwood_SendMS10010() { SendFixed("MS10010;"); }
void Kenwood_SendMS01000() { SendFixed("MS01000;"); }
