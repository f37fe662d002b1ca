/*
 * Works out how long a station waits before answering a net, group, anycall or slotted call, and
 * how long to wait until the answers are over. The setters compute SWT, TWAN and TWRN in
 * milliseconds from word counts and keep them in the engine's module state; the getters only
 * truncate, trace and return them, so a setter has to run first. For a net's SWT and TWAN, AQC
 * slots take precedence over slotted-response mode, and that over address lengths. Slot values
 * pass through a 7-bit code and are stored as decoded, so they can come out rounded up.
 */
#include "ale/frame/timing.h"

#include <climits>
#include <cstring>
#include <random>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  double swt = 0;
  double twan = 0;
  double twrn = 0;
  int slotMode = 0;
  // Counted in word periods; slotTime is the same length in whole milliseconds.
  int slotValue = 0;
  int slotTime = 0;
  std::minstd_rand rng{12345};  // the random slots of anycall answers
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_TIMING); }

int LqaReq() {
  int w = CmdWord_GetLastLqaWord();
  // Bit 0x2000 is the request bit that AleTx_BuildLqaWord sets; a stored word of 0 counts as no
  // request.
  return (w != 0 && (w & 0x2000)) ? 1 : 0;
}

int Report(const char *fmt, int value) {
  if (Ale_Db().IsTraceTimers()) Ale_Print(fmt, value);
  return value;
}

const char *OtherName(int slot) {
  const OtherAddressRecord *r = Ale_Db().GetOtherAddress(slot);
  return (r && r->inUse) ? r->name : nullptr;
}

const char *OwnName(int slot) {
  const OwnAddressRecord *r = Ale_Db().GetOwnAddress(slot);
  return (r && r->inUse) ? r->name : nullptr;
}

int SelfPosition(const NetAddressRecord *net) {
  int p = net->selfPosition;
  return (p < 0 || p > 20) ? 0 : p;
}

int MemberCount(const NetAddressRecord *net) {
  // Positions run from 0 to 20, hence at most 21 members.
  return net->memberCount > 21 ? 21 : net->memberCount;
}

std::minstd_rand &Rng() { return S().rng; }

int RandomSlot() { return int(Rng()() % 15) + 1; }

}  // namespace

// Frame length in word periods of a call from `caller` to `called`; a missing
// name (no own address for a net) counts as no words.
static int CallLength(const char *called, const char *caller, int lqa) {
  return AleUtil_CallLength(called ? called : "", caller ? caller : "", lqa);
}

int AleTiming_GetTwtPeriod() {
  const ChannelRecord *ch = Ale_Db().GetChannel(Ale_Db().GetCurrentChannel());
  int use = ch ? ch->use : 0;
  // 2352 ms is 18 word periods and 784 ms is 6.
  int ms = (use == 0 || use == 1) ? 2352 : (use == 2 ? 784 : 0);
  return Report("TWT period %d ms\n", ms);
}

int Ale_TwrPeriod() {
  const OtherAddressRecord *r = Ale_GetStationRecord();
  return Report("TWR period %d ms\n", r ? r->twrMs : 2048);
}

int Ale_TwrtPeriod() {
  const OtherAddressRecord *r = Ale_GetStationRecord();
  return Report("TWRT period %d ms\n", r ? r->twrMs + r->twrtMs : 3093);
}

int AleTiming_GetTwaPeriod() {
  long long ms = (long long)Ale_Db().GetTwa() * 1000;
  // A TWA of zero, or one too long for an int, becomes the longest possible period instead of
  // expiring at once.
  int v = (ms <= 0 || ms > INT_MAX) ? INT_MAX : int(ms);
  return Report("TWA period %d ms\n", v);
}

int AleTiming_GetSwtPeriod() {
  int v = int(S().swt);
  Report("SWT period %d ms\n", v);
  // The trace shows the full wait; the caller gets it less the PTT delay, so that keying the
  // transmitter falls inside the wait.
  return v - Ale_Db().GetPttDelay();
}

int AleTiming_GetTwanPeriod() { return Report("TWAN period %d ms\n", int(S().twan)); }
int AleTiming_GetTwrnPeriod() { return Report("TWRN period %d ms\n", int(S().twrn)); }

void AleTiming_StartTwaTimer() { Ale_Timers().Start(EV_TWA_TIMER, AleTiming_GetTwaPeriod()); }

void AleTiming_SetNetSwt(const char *netName, const char *caller) {
  const NetAddressRecord *net = Ale_Db().FindNetAddress(netName);
  if (!net) return;
  int self = SelfPosition(net);
  if (Ale_IsAqcMode()) {
    S().swt = Ale_GetSlotStart(self) * kWordPeriodMs;
  } else if (S().slotMode) {
    // With a slot value of 14, position 2 waits 28 word periods, about 3659 ms.
    S().swt = double(S().slotValue) * self * kWordPeriodMs;
  } else {
    int lqa = LqaReq();
    int b = CallLength(caller, caller, lqa);
    // Members listed before this station answer first.
    for (int i = 0; i < self; ++i) {
      const char *name = OtherName(net->members[i]);
      // An unused member slot has no name and adds no time.
      if (name) b += CallLength(caller, name, lqa);
    }
    S().swt = (b - 3) * kWordPeriodMs;
  }
}

void AleTiming_SetGroupSwt(const char *const *toList, int count, const char *caller) {
  int lqa = LqaReq();
  int b = CallLength(caller, caller, lqa);
  // Stations listed after this one answer first.
  for (int i = count - 1; i >= 0 && toList; --i) {
    // Walking from the end up to this station's own address adds just the stations that answer
    // earlier. If no entry is an own address, the whole list is counted.
    if (Ale_Db().FindOwnAddress(toList[i])) break;
    b += CallLength(caller, toList[i], lqa);
  }
  S().swt = (b - 3) * kWordPeriodMs;
}

void AleTiming_SetAnycallSwt() {
  int r = RandomSlot();
  if (Ale_IsAqcMode())
    S().swt = Ale_GetSlotStart(r) * kWordPeriodMs;
  else
    S().swt = r * 20 * kWordPeriodMs;
}

void AleTiming_SetSlotSwt(int slot) { S().swt = Ale_GetSlotStart(slot) * kWordPeriodMs; }

void AleTiming_SetNetTwan(const char *netName, const char *caller) {
  const NetAddressRecord *net = Ale_Db().FindNetAddress(netName);
  if (!net) return;
  int mc = MemberCount(net);
  if (Ale_IsAqcMode()) {
    // Start plus width gives the end of the last slot, so its answer is still waited for.
    S().twan = (Ale_GetSlotStart(mc) + Ale_GetSlotWidth(mc)) * kWordPeriodMs;
  } else if (S().slotMode) {
    // One more than the member count, because slot 0 comes before the members' slots.
    S().twan = double(mc + 1) * S().slotValue * kWordPeriodMs;
  } else {
    int lqa = LqaReq();
    int self = SelfPosition(net);
    int b = CallLength(caller, caller, lqa);
    for (int i = 0; i < mc; ++i) {
      // The entry at this station's own position is an index into the own address table, while the
      // others index the other-station table.
      const char *name = (i == self) ? OwnName(net->members[i]) : OtherName(net->members[i]);
      if (name) b += CallLength(caller, name, lqa);
    }
    S().twan = (b + 6) * kWordPeriodMs;
  }
}

void AleTiming_SetGroupTwan(const char *const *toList, int count, const char *caller) {
  int lqa = LqaReq();
  int b = CallLength(caller, caller, lqa);
  for (int i = 0; i < count && toList; ++i) b += CallLength(caller, toList[i], lqa);
  S().twan = (b + 6) * kWordPeriodMs;
}

void AleTiming_SetAnycallTwan() {
  if (Ale_IsAqcMode())
    S().twan = (Ale_GetSlotStart(31) + Ale_GetSlotWidth(31)) * kWordPeriodMs;
  else
    S().twan = (LqaReq() ? 52266.6664 : 45602.666434) + 783.999996;
}

void AleTiming_SetSlotTwan(int slot) {
  S().twan = (Ale_GetSlotStart(slot) + Ale_GetSlotWidth(slot)) * kWordPeriodMs;
}

// 193 word periods in AQC mode, 340 otherwise.
void AleTiming_SetAnycallTwrn() { S().twrn = Ale_IsAqcMode() ? 25218.666538 : 44426.66644; }

void AleTiming_SetNetTwrn(const char *netName, int lqa) {
  const NetAddressRecord *net = Ale_Db().FindNetAddress(netName);
  if (!net) return;
  int mc = MemberCount(net);
  if (Ale_IsAqcMode()) {
    // Each member takes 11 word periods on top of a fixed 17: four members give 61, about 7971 ms.
    S().twrn = mc * 11 * kWordPeriodMs + 2221.333322;
    return;
  }
  const char *own = OwnName(net->selfSlot);
  int self = SelfPosition(net);
  int c = CallLength(own, own, lqa);
  for (int i = 0; i < mc; ++i) {
    if (i == self) {
      c += CallLength(own, own, lqa);
    } else {
      const char *name = OtherName(net->members[i]);
      if (name) c += CallLength(own, name, lqa);
    }
  }
  S().twrn = c * kWordPeriodMs;
}

void AleTiming_SetGroupTwrn(const char *const *list, int count, const char *own, int lqa) {
  if (S().slotMode) {
    S().twrn = double(count + 1) * S().slotValue * kWordPeriodMs;
    return;
  }
  int c = CallLength(own, own, lqa);
  for (int i = 0; i < count && list; ++i) c += CallLength(own, list[i], lqa);
  S().twrn = c * kWordPeriodMs;
}

void AleTiming_SetGroupSlot(int fromWords, int maxToWords) {
  if (fromWords > 1 || maxToWords > 1) {
    // Two FROM words and one TO word give 12 + 3 + 5 = 20 word periods, a slotTime of 2613 ms.
    S().slotValue = 6 * fromWords + 3 * maxToWords + 5;
    S().slotTime = int(S().slotValue * kWordPeriodMs);
    S().slotMode = 1;
  } else {
    // Only the mode is switched off; slotValue and slotTime keep their last contents, unlike in
    // AleTiming_ClearSlotMode.
    S().slotMode = 0;
  }
}

void AleTiming_ClearSlotMode() {
  S().slotValue = 0;
  S().slotTime = 0;
  S().slotMode = 0;
}

void AleTiming_SetSlotMode(int on) { S().slotMode = on ? 1 : 0; }
int AleTiming_IsSlotMode() { return S().slotMode; }
int AleTiming_GetSlotValue() { return S().slotValue; }
int AleTiming_GetSlotTime() { return S().slotTime; }

// Bits 5 and 6 of the code choose the step and the low five bits the multiple. Each range ends at
// 15 steps, and the division rounds up so that a slot never gets shorter than asked: n = 20 gives
// 32 + 28 / 9 = 35, which decodes to 3 * 9 = 27.
int AleTiming_EncodeSlotValue(int n) {
  if (n < 0) n = 0;
  if (n > 1239840) n = 1239840;  // no caller goes this far; keep the largest code
  int code;
  if (n <= 15)
    code = n;
  else if (n <= 135)
    code = 32 + (n + 8) / 9;
  else if (n <= 20655)
    code = 64 + (n + 1376) / 1377;
  else
    code = 96 + (n + 82655) / 82656;
  // Called for its side effect: this station must time its slots by the rounded value that the
  // code announces, not by n.
  AleTiming_DecodeSlotCode(code);
  return code;
}

int AleTiming_DecodeSlotCode(int code) {
  static const int kStep[4] = {1, 9, 1377, 82656};
  int value = kStep[(code >> 5) & 3] * (code & 31);
  S().slotValue = value;
  S().slotTime = int(value * kWordPeriodMs);
  return S().slotTime;
}

// The low seven bits of the base are zero, so the code can simply be added. Building the word also
// overwrites the stored slot value and time.
int AleTiming_SlotCmdWord(int n) { return 0xDD3B80 + AleTiming_EncodeSlotValue(n); }

FrameSection *AleTiming_NewSlotSection(int n) {
  const uint32_t word = AleTx_WithKind(static_cast<uint32_t>(AleTiming_SlotCmdWord(n)), TXKIND_MESSAGE);
  return AleFrame_NewControlSection(&word, 1);
}

void AleTiming_QueueSlotSection() {
  if (!S().slotMode) return;
  // This re-encodes the stored value, so 20 becomes 27 here; queueing again leaves it at 27, as a
  // decoded value encodes to itself.
  FrameSection *section = AleTiming_NewSlotSection(S().slotValue);
  // A section the queue refuses still belongs to this function and has to be freed here.
  if (section && !AleFrame_QueueOperatorSection(section)) AleFrame_FreeSection(section);
}

double AleTiming_GetSwtValue() { return S().swt; }
double AleTiming_GetTwanValue() { return S().twan; }
double AleTiming_GetTwrnValue() { return S().twrn; }
