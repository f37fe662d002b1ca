// Shared fixture of the link state machine tests: a small station database,
// a virtual clock that steps the soft timers, a simulated transmitter that
// completes every queued frame, and the event lines printed.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/ale_frame.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/link/monitor.h"
#include "ale/frame/timing.h"
#include "ale/word/ale_word.h"
#include "audio/fsk8.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "station/api_dispatch.h"

namespace linktest {

inline std::vector<uint32_t> g_words;            // every word handed to the transmitter
inline std::vector<std::string> g_commandFiles;  // command files run
inline std::vector<int> g_apiTypes;              // API events posted (non-timer)
inline void (*g_onCommandFile)(const char *) = nullptr;

inline void Tap(uint32_t v) { g_words.push_back(v); }
inline void Runner(const char *path) {
  g_commandFiles.push_back(path);
  if (g_onCommandFile) g_onCommandFile(path);
}
// Channel activity as the demodulator reports it: a block of an ALE tone (1500 Hz
// at 8000 Hz) makes the channel busy until the next look.
inline void Activity() {
  int16_t block[kFskBlockSamples];
  for (int i = 0; i < kFskBlockSamples; ++i)
    block[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1500.0 * i / 8000.0));
  for (int k = 0; k < 4; ++k) FskDemod_Demodulate(block, kFskBlockSamples);
}

inline void FixedClock(TodRecord *t) {
  *t = TodRecord{};
  t->hours = 12;
  t->minutes = 0;
  t->seconds = 0;
  t->day = 1;
  t->month = 1;
  t->year = 2026;
}

class LinkTest : public ::testing::Test {
 public:
  // The engine under test and the station modules around it, fresh for each test.
  aletest::FreshEngine ale_;

  void SetUp() override {
    Display_ListingsResetForTest();
    Display_SetClockForTest(&FixedClock);
    Display_EnableConsoleFeed(1);
    AleFrame_Init();
    g_words.clear();
    g_commandFiles.clear();
    g_apiTypes.clear();
    g_onCommandFile = nullptr;
    AleTx_SetWordTapForTest(&Tap);
    // The link scripts' command files are recorded, not run.
    LinkSmHooks hooks;
    hooks.linkUpScript = [] { Runner("LINKED.DAT"); };
    hooks.linkDownScript = [] { Runner("UNLINKED.DAT"); };
    LinkSm_SetHooks(&hooks);

    Db_SetScanGroup(0);
    Db_SetPttDelay(50);
    Db_SetListenTime(10);
    Db_SetCallAttemptsAllChannels(1);
    Db_SetCallAttemptsBestChannel(1);
    Db_DisableLqa();
    Db_DisableAqc();
    OwnAddressRecord me{};
    std::snprintf(me.name, sizeof me.name, "ME");
    Db_AddOwnAddress(&me);
    for (int ch = 1; ch <= 3; ++ch) AddChannel(ch);
    Db_SetCurrentChannel(1);
    AddStation("BOB");
    AddStation("CAT");
    AddStation("DAN");
    LinkSm_Init();
    Drain();
    Take();
  }
  void TearDown() override {
    AleTx_SetWordTapForTest(nullptr);
    LinkSm_SetHooks(nullptr);
    Display_EnableConsoleFeed(0);
  }

  static void AddChannel(int n) {
    ChannelRecord *c = Db_GetChannel(n);
    c->number = static_cast<uint8_t>(n);
    c->inUse = 1;
    c->usage = 3;
    c->scanGroups = 1;
    c->rxFrequency = c->txFrequency = 7000000 + n * 1000;
    c->flags = 0;
    c->selfAddress = 0;
  }
  static void AddStation(const char *name) {
    OtherAddressRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.twrMs = 2048;
    r.twrtMs = 1045;
    Db_AddOtherAddress(&r);
  }

  // Executes every queued API event; timer expiries reach the machine.
  static void Drain() {
    for (int guard = 0; guard < 1000; ++guard) {
      auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
      if (!ev) break;
      if (ev->type != API_EV_TIMER && ev->type != API_EV_CANCELLED) g_apiTypes.push_back(ev->type);
      Api_DispatchEvent(ev);
    }
  }
  // The transmitter: a frame queued since the last look is played at once.
  static void Air() {
    static size_t seen = 0;
    if (g_words.size() < seen) seen = 0;
    if (g_words.size() > seen) {
      seen = g_words.size();
      AleModem_FlushTxQueue();
      LinkSm_PostEvent(EV_TRANSMISSION_COMPLETE);
    }
  }
  // Virtual time: ms in 10 ms ticks, with the transmitter running.
  static void Step(int ms) {
    for (int t = 0; t < ms; t += 10) {
      Timer_OnTick();
      Drain();
      Air();
    }
  }
  static int State() { return LinkSm_GetState(); }
  // Steps until the state is s (at most ms); true when reached.
  static bool StepUntil(int s, int ms) {
    for (int t = 0; t < ms; t += 10) {
      if (State() == s) return true;
      Step(10);
    }
    return State() == s;
  }
  // Event lines printed since the last call, in print order.
  static std::vector<std::string> Take() {
    std::vector<DisplayPiece> pieces;
    Display_TakeConsoleFeed(&pieces);
    std::vector<std::string> out;
    for (auto &p : pieces) out.push_back(p.text);
    return out;
  }
  static bool Printed(const std::vector<std::string> &lines, const std::string &text) {
    for (auto &l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static int CountPrinted(const std::vector<std::string> &lines, const std::string &text) {
    int n = 0;
    for (auto &l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  // A received frame concluded: who sent it, which own address it called,
  // what kind of call it was, then the conclusion event.
  static void Receive(const char *caller, int kind, int conclusion, int scanningCall = 0) {
    LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
    Ale_SetStationRecord(Db_FindOtherAddress(caller));
    Ale_SetCallerName(caller);
    Ale_SetCalledOwnAddress(Db_FindOwnAddress("ME"));
    Ale_SetReceivedCallKind(kind);
    Ale_SetReceivedScanningCall(scanningCall);
    LinkSm_PostEvent(conclusion);
  }
  static int CountApi(int type) {
    int n = 0;
    for (int t : g_apiTypes)
      if (t == type) ++n;
    return n;
  }
  static bool TimerRunning(int id) { return Timer_IsRunning(id); }
  static int TimerTicks(int id) {
    for (int i = 0; i < SOFT_TIMER_COUNT; ++i) {
      SoftTimer s = Timer_GetSlot(i);
      if (s.id == id && s.mode != TIMER_MODE_FREE) return s.remainingTicks;
    }
    return -1;
  }
};

}  // namespace linktest
