#include "station/engine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ale/word/aqc_text.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/link_sm.h"
#include "ale/lp/lp.h"
#include "ale/msg/data_msg.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/recorder.h"
#include "audio/sound_card.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/value_rules.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/log.h"
#include "core/events.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "platform/wake.h"
#include "datalink/gps.h"
#include "datalink/mail.h"
#include "datalink/payload.h"
#include "datalink/remote.h"
#include "platform/sleep.h"
#include "platform/thread.h"
#include "radio/atu.h"
#include "radio/command_queue.h"
#include "radio/radio.h"
#include "station/ale_context.h"
#include "station/api_dispatch.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_line.h"
#include "station/wiring.h"

namespace {
std::atomic<int> running{0};
PlatformThread *worker = nullptr;
thread_local bool onWorker = false;
EngineStepHook stepHook = nullptr;
// How long an idle worker sleeps when nothing wakes it: every queue it takes from
// and every port it reads wakes it, so this only bounds what a missed wake-up
// could cost.
constexpr int kWorkerIdleWaitMs = 1000;
// How long a port that hung up is left out of the wait before it is looked at again.
constexpr int kHungPortMs = 50;

std::vector<std::string> switches;
std::string plainArgument;
bool hasPlainArgument = false;

// Runs one start-up step unless the test hook holds it back.
template <typename Fn>
void Step(const char *name, Fn fn) {
  if (stepHook != nullptr && !stepHook(name)) return;
  fn();
}

void StartWorker() {
  if (worker != nullptr) return;  // the engine starts once per process
  running.store(1);
  worker = Platform_StartThread(Engine_WorkerThread, nullptr, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  if (worker == nullptr) {
    running.store(0);
    Display_Print("Engine worker failed to start\n");
  }
}
}  // namespace

void Engine_SetCommandLine(int count, const char *const *args) {
  switches.clear();
  plainArgument.clear();
  hasPlainArgument = false;
  for (int i = 0; i < count; ++i) {
    const char *a = args[i];
    if (a == nullptr) continue;
    if (a[0] == '-' || a[0] == '/') {
      if (switches.size() < ENGINE_MAX_SWITCHES) switches.emplace_back(a + 1);
    } else if (!hasPlainArgument) {
      plainArgument = a;
      hasPlainArgument = true;
    }
  }
}

int Engine_RemotePortFromSwitch(const char *text) {
  // "P4000": the port after the letter, under the port rule; "P0" asks for
  // any free port.
  if (text == nullptr || text[0] == '\0') return -1;
  if (std::strcmp(text + 1, "0") == 0) return 0;
  int port = 0;
  return Rule_TakePort(text + 1, &port) ? port : -1;
}

void Engine_ParseCommandLine() {
  for (const std::string &s : switches) {
    if (!s.empty() && (s[0] == 'P' || s[0] == 'p')) {
      const int port = Engine_RemotePortFromSwitch(s.c_str());
      if (port < 0) {
        Display_Print("* -%s: %s, REMOTE CONTROL NOT STARTED\r\n", s.c_str(), Rule_Text(RULE_PORT));
        continue;
      }
      Db_SetRemotePortNumber(port);
      Db_EnableRemote();
    } else {
      Display_Print("%s\r\n", s.c_str());
    }
  }
  if (hasPlainArgument) Display_Print("%s\r\n", plainArgument.c_str());
}

bool Engine_HasOwnAddress() {
  for (int slot = 0; slot < kDbOwnCount; ++slot)
    if (const OwnAddressRecord *own = Db_GetOwnAddress(slot); own != nullptr && own->inUse == 1) return true;
  return false;
}

void Engine_PromptOwnAddress() {
  // Not only on a first run: a station left without an own address (the
  // prompt answered with nothing) is asked again at its next start.
  if (!Db_IsOpen() || Engine_HasOwnAddress()) return;
  Notify_PromptOwnAddress();
}

void Engine_Start() {
  // Before anything installs hooks into it or runs it.
  Station_StartAleEngine();
  Wiring_Install();
  Step("LinkSm_CreateLock", [] { LinkSm_CreateLock(); });
  Step("Timer_StartTick", [] { Timer_StartTick(); });
  Step("Atu_InitQueue", [] { Atu_InitQueue(); });
  Step("CatEmu_InitQueue", [] { CatEmu_InitQueue(); });
  Step("Log_Open", [] { Log_Open(); });
  Step("Api_CreateQueue", [] { Api_CreateQueue(); });
  Step("AleModem_Init", [] {
    const AleModemInitRecord sizes{20, 2000};
    AleModem_Init(&sizes);
  });
  Step("AleFrame_Init", [] { AleFrame_Init(); });
  Step("Mmi_ResetMessageMode", [] { Mmi_ResetMessageMode(); });
  Step("Display_EnableEcho", [] { Display_EnableEcho(); });
  Step("Display_SetListMode", [] { Display_SetListMode(0); });
  Step("Radio_Init", [] { Radio_Init(); });
  Step("Db_ClearScanningActive", [] { Db_ClearScanningActive(); });
  Step("DataMsg_InitQueues", [] { DataMsg_InitQueues(); });
  Step("AleRx_InitDataMessage", [] { AleRx_InitDataMessage(); });
  Step("Dbm_Init", [] { Dbm_Init(); });
  Step("DtmRx_Reset", [] { DtmRx_Reset(); });
  Step("Lp_Init", [] { Lp_Init(); });
  Step("Audio_OpenSoundCard", [] { Audio_OpenSoundCard(); });
  Step("MonitorRecording_Configure", [] { MonitorRecording_Configure(); });
  Step("Engine_ParseCommandLine", [] { Engine_ParseCommandLine(); });
  Step("Remote_StartIfEnabled", [] { Remote_StartIfEnabled(); });
  Step("Mail_StartIfEnabled", [] { Mail_StartIfEnabled(); });
  Step("MsgSend_Init", [] { MsgSend_Init(); });
  Step("Atu_Start", [] { Atu_Start(); });
  Step("AqcText_Init", [] { AqcText_Init(); });
  Step("Timer_StartPeriodic(EV_LQA_AGE_TIMER)", [] { Timer_StartPeriodic(EV_LQA_AGE_TIMER, 60000); });
  Step("Timer_StartPeriodic(EV_STATUS_TIMER)", [] { Timer_StartPeriodic(EV_STATUS_TIMER, 1000); });
  Step("Engine_WorkerThread", [] { StartWorker(); });
  Step("LinkSm_Init", [] { LinkSm_Init(); });
  Step("PosRep_ClearStations", [] { PosRep_ClearStations(); });
  Step("Engine_PromptOwnAddress", [] { Engine_PromptOwnAddress(); });
}

void Engine_WorkerThread(void *) {
  onWorker = true;
  Lp_PublishRxKey();
  // A port that hung up stays readable for ever: it is left out of the wait
  // for a while so the worker does not spin on it.
  int hungFd = -1;
  int64_t hungUntilMs = 0;
  while (running.load() == 1) {
    // In audio time the card's keying asks, words and events are taken only when
    // the sound card is not processing (the lines come while it stands still).
    Platform_GateEnterWorker();
    // Keying asked for by the sound card goes first: its buffers are already
    // on their way to the transmitter.
    bool keyed = Radio_ServePttAsks();
    Platform_GateLeave();
    // Then MMI lines: a line (EXIT above all) never waits behind words,
    // events or port traffic.
    const bool line = MmiLine_RunHandedOver() > 0;
    Platform_GateEnterWorker();
    AleEventRecord record;
    const bool word = AleEvent_Pop(&record);
    if (word) Engine_DispatchModemEvent(&record);
    // A stop between the two takes leaves the remaining API events queued.
    if (running.load() != 1) {
      Platform_GateLeave();
      break;
    }
    if (word) keyed |= Radio_ServePttAsks();
    void *ev = Queue_Pop(Api_GetQueue());
    if (ev) Api_DispatchEvent(static_cast<ApiEvent *>(ev));
    // The audio thread's search for word sync reads the receive key through
    // this copy, renewed after each event (a command or a channel step).
    if (line || word || ev) Lp_PublishRxKey();
    Platform_GateLeave();
    const bool did = keyed || line || word || ev != nullptr;
    Serial_PollPorts();
    Atu_Poll();
    if (did || running.load() != 1) continue;
    // Nothing queued: sleep until a queue or a port wakes us. The timeout
    // only bounds what a missed wake-up could cost.
    int fds[8];
    int n = 0;
    int all[8];
    const int count = Serial_PollFds(all, 8);
    const int64_t now = Platform_MonotonicMs();
    for (int i = 0; i < count; ++i)
      if (all[i] != hungFd || now >= hungUntilMs) fds[n++] = all[i];
    uint8_t ready[8] = {};
    // A port left out is looked at again when its time is up.
    const bool leftOut = n < count;
    Platform_WaitForWork(fds, n, leftOut ? kHungPortMs : kWorkerIdleWaitMs, ready);
    for (int i = 0; i < n; ++i) {
      if (ready[i] == 2) {
        hungFd = fds[i];
        hungUntilMs = Platform_MonotonicMs() + kHungPortMs;
      }
    }
  }
}

void Engine_DispatchModemEvent(const AleEventRecord *record) {
  if (record == nullptr) return;
  const int id = record->id;
  if (id <= EV_MIN_EVENT || id >= EV_MAX_EVENT) {
    Display_Print("ILLEGAL EVENT ID %d\n", id);
  } else if (id == EV_ALE_WORD) {
    AleModem_TakeFrame(record->frame);
    AleRx_OnWord(record->word);
  } else if (id == EV_RX_FRAME_BEGIN || id == EV_AQC_FRAME_BEGIN) {
    // Queued ahead of the frame's first word, so it is handled in order. It
    // first closes a frame left open, whose resets belong to that frame.
    AleRx_OnFrameBegin(id);
    AleModem_TakeFrame(record->frame);
  } else if (id == EV_ALE_TX_UNDERUN) {
    LinkSm_PostEvent(EV_TRANSMISSION_COMPLETE);
  } else {
    Display_Print("UNKNOWN EVENT ID %.8lX\n", static_cast<unsigned long>(id));
  }
}

bool Engine_OnWorkerThread() { return onWorker; }

void Engine_Stop() {
  running.store(0);
  Platform_WakeWorker();
  // The event being executed finishes; queued ones are not executed.
  if (worker != nullptr) {
    Platform_JoinThread(worker);
    worker = nullptr;
  }
  Remote_Stop();
  Mail_StopSockets();
}

bool Engine_IsRunning() { return running.load() == 1; }

void Engine_SetStepHook(EngineStepHook hook) { stepHook = hook; }

void Engine_ResetForTest() {
  Engine_Stop();
  stepHook = nullptr;
  switches.clear();
  plainArgument.clear();
  hasPlainArgument = false;
}
