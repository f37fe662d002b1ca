// Sorting of emulation frames and the state both dialects share.
#include "radio/cat_emu.h"

#include <cstring>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/radio.h"

namespace {
CatEmuState g_state;
}  // namespace

CatEmuState& CatEmu_State() { return g_state; }

void CatEmu_ResetForTest() { g_state = CatEmuState(); }

bool CatEmu_Gated() {
  return Db_GetConfig()->scanningActive == 1 && Radio_IsReceiverUnmuted() != 1;
}

void CatEmu_Answer(const uint8_t* bytes, int length) {
  // The memory read's 50-byte answer is longer than one reply slot: it goes
  // out in pieces, back to back, rather than being refused.
  const int payload = CatEmu_Queue().Payload();
  for (int at = 0; at < length; at += payload) {
    const int n = length - at < payload ? length - at : payload;
    CatEmu_SendReply(bytes + at, n);
    CatEmu_ReleaseReply();
  }
}

void CatEmu_OnCommand(const uint8_t* bytes, int length) {
  if (!bytes || length <= 0) return;
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFE && bytes[length - 1] == 0xFD) {
    CatEmu_OnCivCommand(bytes, length);
  } else if (bytes[length - 1] == ';') {
    CatEmu_OnKenwoodCommand(bytes, length);
  } else {
    CatEmu_DiscardCommand();
  }
}
