#include "ale/word/word_modes.h"

#include <atomic>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/aqc_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  // Read on the audio thread. The AQC-ALE mark is also written there, by the
  // acceptance test of a sync candidate.
  std::atomic<int> aqcWord{0};
  std::atomic<int> frameAqc{0};  // worker: the kind of the frame being parsed
  std::atomic<int> dbmReceive{0};
  std::atomic<uint32_t> lastReading{0};
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_WORD_MODES); }

}  // namespace

int AleUtil_IsAcceptableWord(uint32_t w) {
  const int basic = AleUtil_IsBasicWord(w);
  if (!LinkSm_IsInScanStates()) {
    // In a call or link the mode of the call decides, and the word is marked
    // with it: a frame begun here (the answer to an AQC-ALE call) is read as
    // that kind, not as the kind of some frame heard while scanning.
    if (!Ale_IsAqcMode()) {
      if (basic) AleRx_SetAqcWord(0);
      return basic;
    }
    const int aqc = (Aqc_CheckWord(static_cast<int>(w)) & 0xFF) != 0;
    if (aqc) AleRx_SetAqcWord(1);
    return aqc;
  }
  if (basic) {
    AleRx_SetAqcWord(0);
    return 1;
  }
  if (Ale_Db().IsAqcEnabled() == 1 && (Aqc_CheckWord(static_cast<int>(w)) & 0xFF) != 0) {
    AleRx_SetAqcWord(1);
    return 1;
  }
  return 0;
}

void AleRx_SetAqcWord(int aqc) { S().aqcWord.store(aqc ? 1 : 0); }
int AleRx_IsAqcWord() { return S().aqcWord.load(); }
void AleRx_SetFrameAqc(int aqc) { S().frameAqc.store(aqc ? 1 : 0); }
int AleRx_IsFrameAqc() { return S().frameAqc.load(); }
void AleRx_SetDbmReceive() { S().dbmReceive.store(1); }
void AleRx_ClearDbmReceive() { S().dbmReceive.store(0); }
int AleRx_IsDbmReceive() { return S().dbmReceive.load(); }
void AleRx_SetLastReading(uint32_t reading) { S().lastReading.store(reading); }
uint32_t AleRx_GetLastReading() { return S().lastReading.load(); }

