#include "ale/word/word_modes.h"

#include <atomic>

#include "ale/session/session.h"
#include "ale/word/aqc_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"

namespace {

// Read on the audio thread. The AQC-ALE mark is also written there, by the
// acceptance test of a sync candidate.
std::atomic<int> g_aqcWord{0};
std::atomic<int> g_dbmReceive{0};
std::atomic<uint32_t> g_lastReading{0};

}  // namespace

int AleUtil_IsAcceptableWord(uint32_t w) {
  const int basic = AleUtil_IsBasicWord(w);
  if (!LinkSm_IsInScanStates()) {
    if (!Ale_IsAqcMode()) return basic;
    return (Aqc_CheckWord(static_cast<int>(w)) & 0xFF) != 0;
  }
  if (basic) {
    AleRx_SetAqcWord(0);
    return 1;
  }
  if (Db_IsAqcEnabled() == 1 && (Aqc_CheckWord(static_cast<int>(w)) & 0xFF) != 0) {
    AleRx_SetAqcWord(1);
    return 1;
  }
  return 0;
}

void AleRx_SetAqcWord(int aqc) { g_aqcWord.store(aqc ? 1 : 0); }
int AleRx_IsAqcWord() { return g_aqcWord.load(); }
void AleRx_SetDbmReceive() { g_dbmReceive.store(1); }
void AleRx_ClearDbmReceive() { g_dbmReceive.store(0); }
int AleRx_IsDbmReceive() { return g_dbmReceive.load(); }
void AleRx_SetLastReading(uint32_t reading) { g_lastReading.store(reading); }
uint32_t AleRx_GetLastReading() { return g_lastReading.load(); }

void WordModes_Reset() {
  g_aqcWord.store(0);
  g_dbmReceive.store(0);
}
