// Sorting of emulation frames and the state both dialects share.
#include "radio/cat_emu.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/radio.h"

namespace {
CatEmuState g_state;
}  // namespace

CatEmuState& CatEmu_State() { return g_state; }

void CatEmu_ResetForTest() { g_state = CatEmuState(); }

bool CatEmu_CivEcho() { return g_state.civEcho; }

void CatEmu_LoadSettings() {
  // Set before the file is opened, so a missing file, or one without a usable line, means echo on.
  g_state.civEcho = true;
  std::ifstream in(kCatEmuSettingsFile);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key, value, extra;
    if (!(words >> key)) continue;
    // The read into extra must fail: "civ-echo 1 2" is reported, not taken as 1. When several
    // lines are valid, the last one counts.
    if (key == "civ-echo" && (words >> value) && !(words >> extra) && (value == "0" || value == "1")) {
      g_state.civEcho = value == "1";
      continue;
    }
    Display_Print("%s line %d: expected \"civ-echo 0\" or \"civ-echo 1\"\n", kCatEmuSettingsFile, number);
  }
}

bool CatEmu_Gated() {
  return Db_GetConfig()->scanningActive == 1 && Radio_IsReceiverUnmuted() != 1;
}

void CatEmu_Answer(const uint8_t* bytes, int length) {
  // The memory read's 50-byte answer is longer than one reply slot: it goes
  // out in pieces, back to back, rather than being refused.
  const int payload = CatEmu_Queue().Payload();
  // The payload must be above 0 or the loop would not advance. With a payload of 20, for example,
  // 50 bytes go out as 20, 20 and 10.
  for (int at = 0; at < length; at += payload) {
    const int n = length - at < payload ? length - at : payload;
    CatEmu_SendReply(bytes + at, n);
    CatEmu_ReleaseReply();
  }
}

void CatEmu_OnCommand(const uint8_t* bytes, int length) {
  if (!bytes || length <= 0) return;
  // The shortest frame to pass is FE FE FD, which CatEmu_OnCivCommand then ignores because it has
  // fewer than six bytes. The length test comes first so that bytes[1] is not read from a one-byte
  // frame.
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFE && bytes[length - 1] == 0xFD) {
    CatEmu_OnCivCommand(bytes, length);
  } else if (bytes[length - 1] == ';') {
    CatEmu_OnKenwoodCommand(bytes, length);
  } else {
    CatEmu_DiscardCommand();
  }
}
