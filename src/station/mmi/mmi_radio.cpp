// MMI verbs that talk to the equipment below the drivers: RADCMD (text to
// the radio's CAT port), HEXRADCMD (raw bytes) and LDG (tuner commands).
// Each returns 0, or the interpreter's error number (2 not enough
// parameters, 5 too many) for it to print.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/value_rules.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/serial_ports.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_radio.h"

namespace {

constexpr int kRadioSlot = 49;  // bytes one radio queue command carries

void PrintChange(const char* fmt, const std::string& text) {
  std::string f = std::string("[%s][%s][MMI CHANGE: ") + fmt + "]\n";
  Display_Print(f.c_str(), Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), text.c_str());
}

void PrintError(const char* text) {
  Display_Print("[%s][%s][MMI ERROR: %s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()),
                text);
}

// A command for a port that is not open would wait in the queue for
// nothing: it is not queued, and the console says that nothing was sent.
bool CatPortOpen() {
  if (CatPort.IsOpen()) return true;
  PrintError("radio CAT port not open, nothing sent");
  return false;
}

// Words are looked up in the interpreter's whole keyword table, so an
// abbreviation counts only when it fits one keyword of the language: "ST"
// is STOP, START, STATUS or STORE and so no tuner command.
struct Terminator {
  int code;
  const char* chars;
};
constexpr Terminator kTerminators[] = {
    {MMI_LF1, "\n"}, {MMI_CR1, "\r"}, {MMI_LF2, "\n\n"}, {MMI_CR2, "\r\r"}, {MMI_LFCR, "\n\r"},
};

const Terminator* TerminatorOf(const char* word) {
  const int code = Mmi_LookupKeyword(word);
  for (const Terminator& t : kTerminators)
    if (t.code == code) return &t;
  return nullptr;
}

struct TunerKeyword {
  const char* keyword;  // as in the keyword table
  uint8_t code;
  const char* line;
};
constexpr TunerKeyword kTuner[] = {
    {"RESET", 0x39, "AT-200PC Reset all Relays, L, C and Hi/LoZ"},
    {"MANUAL", 0x3B, "AT-200PC set to Tuner Mode = Manual"},
    {"AUTO", 0x3A, "AT-200PC set to Tuner Mode = Automatic"},
    {"ANT1", 0x0A, "AT-200PC select Antenna Port 1"},
    {"ANT2", 0x0B, "AT-200PC select Antenna Port 2"},
    {"BYPASS", 0x2C, "AT-200PC set to Tuner Select = Bypass"},
    {"ACTIVE", 0x2D, "AT-200PC set to Tuner Select = Active"},
    {"VSWR11", 0x32, "AT-200PC VSWR Threshold set to VSWR 1.1:1"},
    {"VSWR12", 0x33, "AT-200PC VSWR Threshold set to VSWR 1.2:1"},
    {"VSWR13", 0x34, "AT-200PC VSWR Threshold set to VSWR 1.3:1"},
    {"VSWR15", 0x35, "AT-200PC VSWR Threshold set to VSWR 1.5:1"},
    {"VSWR17", 0x35, "AT-200PC VSWR Threshold set to VSWR 1.7:1"},
    {"VSWR20", 0x36, "AT-200PC VSWR Threshold set to VSWR 2.0:1"},
    {"VSWR25", 0x37, "AT-200PC VSWR Threshold set to VSWR 2.5:1"},
    {"VSWR30", 0x38, "AT-200PC VSWR Threshold set to VSWR 3.0:1"},
    {"LOZ", 0x08, "AT-200PC set to Impedence = LOW Z"},
    {"HIZ", 0x09, "AT-200PC set to Impedence = HIGH Z"},
    {"INDUP", 0x01, "AT-200PC Inductor Incrrement"},
    {"INDDN", 0x02, "AT-200PC Inductor Decrement"},
    {"CAPUP", 0x03, "AT-200PC Capacitor Increment"},
    {"CAPDN", 0x04, "AT-200PC Capacitor Decrement"},
    {"MEMTUNE", 0x05, "AT-200PC set to Memory Tune"},
    {"FULLTUNE", 0x06, "AT-200PC set to Full Tune"},
    {"ALLUPDATE", 0x28, "AT-200PC set to Return All Relay Settings"},
    {"VER", 0x29, "AT-200PC request Firmware Version"},
    {"REQ_ARM_CLEAR", 0x2A, "AT-200PC set Request Arm Clear"},
    {"REQ_CLEAR_MEM", 0x2B, "AT-200PC set Request Clear Memory"},
    {"STORE", 0x2E, "AT-200PC set Store to Memory"},
    {"FWDPWR", 0x3C, "AT-200PC Request Forward Power"},
    {"REFPWR", 0x3D, "AT-200PC Request Reflected Power"},
    {"VSWR", 0x3E, "AT-200PC Request VSWR"},
    {"UPDATEON", 0x3F, "AT-200PC set Automatic Updates ON"},
    {"UPDATEOFF", 0x40, "AT-200PC set Automatic Updates OFF"},
    {"INDSET", 0x41, "AT-200PC set Inductor Value"},
    {"CAPSET", 0x42, "AT-200PC set Capacitor Value"},
    {"REQ_MEM_DUMP", 0x44, "AT-200PC set Request Memory Dump"},
    {"FREQ", 0x43, nullptr},
};

const TunerKeyword* TunerKeywordOf(const char* word) {
  const int code = Mmi_LookupKeyword(word);
  if (code == MMI_NONE || code == MMI_AMBIGUOUS) return nullptr;
  for (const TunerKeyword& k : kTuner)
    if (Mmi_LookupKeyword(k.keyword) == code) return &k;
  return nullptr;
}

void PulseRts(int onMs, int offMs) {
  AtuPort.SetRts(true);
  Radio_Pause(onMs);
  AtuPort.SetRts(false);
  Radio_Pause(offMs);
}

}  // namespace

int Mmi_SendRadioCommand(char** words, int count) {
  if (count < 2) return 2;
  if (count >= 6) return 5;
  std::string cmd;
  const Terminator* term = count >= 3 ? TerminatorOf(words[count - 1]) : nullptr;
  const int last = term ? count - 2 : count - 1;
  for (int i = 1; i <= last; ++i) {
    if (i > 1) cmd += ' ';
    cmd += words[i];
  }
  if (term) cmd += term->chars;
  if (cmd.size() > static_cast<size_t>(kRadioSlot)) {
    PrintError("radio command longer than 49 characters not sent");
    return 0;
  }
  if (!CatPortOpen()) return 0;
  Radio_SendCommand(reinterpret_cast<const uint8_t*>(cmd.data()), static_cast<int>(cmd.size()));
  std::string shown;
  for (int i = 1; i < count; ++i) {
    if (i > 1) shown += ' ';
    shown += words[i];
  }
  PrintChange("Sent radio command %s", shown);
  return 0;
}

int Mmi_SendHexRadioCommand(char** words, int count) {
  if (count < 2) return 2;
  if (count >= 32) return 5;
  uint8_t bytes[32];
  int n = 0;
  // Every byte is checked first: a command with one mistyped byte is not
  // sent at all, and the error names that word and the rule.
  for (int i = 1; i < count; ++i) {
    if (!Rule_TakeHexByte(words[i], &bytes[n])) {
      Mmi_SetErrorWhy(MMI_ERR_SYNTAX, words[i], Rule_Text(RULE_HEX_BYTE));
      return 0;
    }
    ++n;
  }
  if (!CatPortOpen()) return 0;
  Radio_SendCommand(bytes, n);
  Display_Print("[%s][%s][MMI CHANGE: Sent HEX radio command: %i]\n", Display_TimeStamp(),
                Display_ChannelLabel(Db_GetCurrentChannel()), n);
  return 0;
}

int Mmi_TunerCommand(char** words, int count) {
  if (!AtuPort.IsOpen()) return 0;
  if (count < 2) return 2;
  PulseRts(15, 50);
  const TunerKeyword* k = TunerKeywordOf(words[1]);
  if (!k) return 0;
  if (k->code != 0x43) {
    PulseRts(15, 15);
    Atu_SendCommand(&k->code, 1);
    Radio_Pause(100);
    PrintChange("%s", k->line);
    return 0;
  }
  if (count < 3) return 2;
  const long hz = strtol(words[2], nullptr, 10);
  if (hz < 1800000 || hz > 54000000) {
    Display_Print("[%s][%s][MMI ERROR: AT-200PC does not support frequency %i khz]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), static_cast<int>(hz));
    return 0;
  }
  const int64_t value = 20480000000LL / hz;
  const uint8_t cmd[3] = {0x43, static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
  PulseRts(50, 50);
  Atu_SendCommand(cmd, 3);
  Radio_Pause(100);
  Display_Print("[%s][%s][MMI CHANGE: AT-200PC Memory to %i khz]\n", Display_TimeStamp(),
                Display_ChannelLabel(Db_GetCurrentChannel()), static_cast<int>(hz));
  return 0;
}
