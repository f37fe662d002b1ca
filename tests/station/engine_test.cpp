/*
 * Checks how the engine starts, reads its command line, hands out events and stops. Engine_Start
 * asks a step hook before each named step, so a test can record the order and let through just the
 * steps it needs, without a sound card or radio. Output is caught by a CapturePort and compared as
 * text. The threaded tests let the real worker run and post events or timers to it, and the
 * database tests add a fresh ALE.DAT in a temporary folder. Engine, timers, queue and database are
 * process-wide, so the tests reset them before and after use.
 */
#include "station/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ale/word/word_decoder.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "../core/ui_capture.h"

namespace {
std::mutex stepsLock;
std::vector<std::string> steps;
// Names of the steps that may run; left empty, as SetUp does, it holds every step back while the
// names are still recorded.
std::vector<std::string> allowed;

// Records every step; runs only the steps a test allows.
bool RecordStep(const char *step) {
  // The name is stored before the answer is worked out, so steps holds the refused ones as well.
  std::lock_guard<std::mutex> hold(stepsLock);
  steps.emplace_back(step);
  for (const std::string &a : allowed)
    if (a == step) return true;
  return false;
}

// Base of the tests that run without a worker. The port is a member, so it is there before SetUp
// and outlives TearDown, and output from either still has somewhere to go.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine_ResetForTest();
    Timer_ResetForTest();
    Api_ResetForTest();
    steps.clear();
    allowed.clear();
    Engine_SetStepHook(RecordStep);
  }
  void TearDown() override {
    Engine_ResetForTest();
    Timer_ResetForTest();
    Api_ResetForTest();
  }
  CapturePort port;
};

// No step is allowed, so this is the bare order of start-up. The whole list is compared: a step
// added, dropped or moved in the engine needs the same change here.
TEST_F(EngineTest, StartRunsItsStepsInOrder) {
  Engine_Start();
  const std::vector<std::string> expected = {
      "LinkSm_CreateLock",
      "Timer_StartTick",
      "Atu_InitQueue",
      "CatEmu_InitQueue",
      "Log_Open",
      "Api_CreateQueue",
      "AleModem_Init",
      "AleFrame_Init",
      "Mmi_ResetMessageMode",
      "Display_EnableEcho",
      "Display_SetListMode",
      "Radio_Init",
      "Db_ClearScanningActive",
      "DataMsg_InitQueues",
      "AleRx_InitDataMessage",
      "Dbm_Init",
      "DtmRx_Reset",
      "Lp_Init",
      "Audio_OpenSoundCard",
      "MonitorRecording_Configure",
      "Engine_ParseCommandLine",
      "Remote_StartIfEnabled",
      "Mail_StartIfEnabled",
      "MsgSend_Init",
      "Atu_Start",
      "AqcText_Init",
      "Timer_StartPeriodic(EV_LQA_AGE_TIMER)",
      "Timer_StartPeriodic(EV_STATUS_TIMER)",
      "Engine_WorkerThread",
      "LinkSm_Init",
      "PosRep_ClearStations",
      "Engine_PromptOwnAddress",
  };
  EXPECT_EQ(steps, expected);
  EXPECT_FALSE(Engine_IsRunning());  // the worker step was held back
}

TEST_F(EngineTest, PeriodicTimersOfStartUp) {
  // The tick step stays held back, so the timers are looked at just as start-up left them.
  allowed = {"Timer_StartPeriodic(EV_LQA_AGE_TIMER)", "Timer_StartPeriodic(EV_STATUS_TIMER)"};
  Engine_Start();
  EXPECT_TRUE(Timer_IsRunning(EV_LQA_AGE_TIMER));
  EXPECT_TRUE(Timer_IsRunning(EV_STATUS_TIMER));
  // Slots fill in the order of starting: the LQA age timer takes slot 0, the status timer slot 1.
  EXPECT_EQ(Timer_GetSlot(0).reloadTicks, 6000);
  EXPECT_EQ(Timer_GetSlot(1).reloadTicks, 100);
}

// The port rule: 1 to 65535, digits only, or 0 for any free port; anything
// else gives no port (never a port made of what is left of the number).
TEST_F(EngineTest, RemotePortFromTheCommandLine) {
  // The switch arrives here without its "-" or "/", and the letter may be of either case. 0 is a
  // valid answer, so a refusal has to be -1.
  EXPECT_EQ(Engine_RemotePortFromSwitch("P4000"), 4000);
  EXPECT_EQ(Engine_RemotePortFromSwitch("p4000"), 4000);
  EXPECT_EQ(Engine_RemotePortFromSwitch("P65535"), 65535);
  EXPECT_EQ(Engine_RemotePortFromSwitch("P0"), 0);  // any free port
  EXPECT_EQ(Engine_RemotePortFromSwitch("p"), -1);
  EXPECT_EQ(Engine_RemotePortFromSwitch("P00"), -1);
  // Cut to 16 bits, 70000 would pass as port 4464 and 99999 as 34463; both must be refused
  // instead.
  EXPECT_EQ(Engine_RemotePortFromSwitch("P70000"), -1);
  EXPECT_EQ(Engine_RemotePortFromSwitch("P99999"), -1);
  EXPECT_EQ(Engine_RemotePortFromSwitch("P23x"), -1);
  // Stored in the record's network order: 4000 is 0F A0.
  const char *args[] = {"-P4000"};
  Engine_SetCommandLine(1, args);
  Engine_ParseCommandLine();
  EXPECT_EQ(Db_GetRemotePortNumber(), 4000);
  uint8_t stored[4];
  // Copies the raw bytes, so the check sees the order in memory and not a number already turned by
  // the host.
  std::memcpy(stored, &Db_GetConfig()->remotePort, 4);
  EXPECT_EQ(stored[0], 0x0F);
  EXPECT_EQ(stored[1], 0xA0);
}

TEST_F(EngineTest, OtherSwitchesAndThePlainArgumentArePrinted) {
  const char *args[] = {"-X", "abc", "/P4000", "def", "-Y"};
  Engine_SetCommandLine(5, args);
  // "-X" prints X, "/P4000" is taken as a port and prints nothing, "-Y" prints Y; then "abc"
  // follows and "def" is dropped.
  Engine_ParseCommandLine();
  // Switches in order, then the first plain argument.
  EXPECT_EQ(port.Events(), (std::vector<std::string>{"X\r\n", "Y\r\n", "abc\r\n"}));
}

TEST_F(EngineTest, AtMost20SwitchesAreKept) {
  std::vector<std::string> texts;
  for (int i = 0; i < 25; ++i) texts.push_back("-S" + std::to_string(i));
  // Pointers are taken only once texts is full: growing it could move the strings and leave
  // earlier pointers dangling.
  std::vector<const char *> args;
  for (const std::string &t : texts) args.push_back(t.c_str());
  Engine_SetCommandLine(static_cast<int>(args.size()), args.data());
  Engine_ParseCommandLine();
  const std::vector<std::string> printed = port.Events();
  ASSERT_EQ(printed.size(), 20u);
  // Of S0 to S24 the first 20 are kept, so the last one printed is S19.
  EXPECT_EQ(printed.back(), "S19\r\n");
}

TEST_F(EngineTest, ModemEventIds) {
  AleEventRecord rec{};
  // The two limits are themselves illegal, reported in decimal as 500 and 1042. The ids just
  // inside them, 501 and 1041, pass that check but have no handler, and are reported in hex as 1F5
  // and 411. The last two events print nothing, so six calls give four lines.
  rec.id = 1041;
  Engine_DispatchModemEvent(&rec);
  rec.id = EV_MIN_EVENT;
  Engine_DispatchModemEvent(&rec);
  rec.id = EV_MAX_EVENT;
  Engine_DispatchModemEvent(&rec);
  rec.id = EV_INITIALISE;
  Engine_DispatchModemEvent(&rec);
  rec.id = EV_ALE_TX_UNDERUN;  // handed to the link state machine, no print
  Engine_DispatchModemEvent(&rec);
  rec.id = EV_ALE_WORD;
  Engine_DispatchModemEvent(&rec);
  EXPECT_EQ(port.Events(), (std::vector<std::string>{"UNKNOWN EVENT ID 00000411\n", "ILLEGAL EVENT ID 500\n",
                                                     "ILLEGAL EVENT ID 1042\n", "UNKNOWN EVENT ID 000001F5\n"}));
}

TEST_F(EngineTest, FirstRunPromptNeedsAnOpenDatabase) {
  // Without an opened database there is no station to ask for an address.
  Engine_PromptOwnAddress();
  EXPECT_EQ(port.prompts, 0);
}

// Waits until pred holds or ten seconds pass.
template <typename Pred>
bool WaitFor(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// An event of a type the worker does not know: it answers with a line naming the type, which makes
// execution and order visible without touching the rest of the station.
ApiEvent *Unknown(int type) {
  ApiEvent *ev = Api_AllocEvent(0);
  ev->type = type;
  ev->addressCount = 0;
  ev->arg = 0;
  ev->subCode = 0;
  return ev;
}

TEST(EngineThreaded, WorkerExecutesPostedEventsAndStopJoinsIt) {
  CapturePort port;
  Engine_ResetForTest();
  Api_ResetForTest();
  // Static, so that the hook below can use it without a capture and still serve as a plain
  // function pointer.
  static const char *kRun[] = {"Api_CreateQueue", "Engine_WorkerThread"};
  Engine_SetStepHook([](const char *step) {
    return std::strcmp(step, kRun[0]) == 0 || std::strcmp(step, kRun[1]) == 0;
  });
  Engine_Start();
  ASSERT_TRUE(Engine_IsRunning());
  // Types 200 to 204; the first and last line checked below show that they ran in the order of
  // posting.
  for (int i = 0; i < 5; ++i) Api_PostEvent(Unknown(200 + i));
  ASSERT_TRUE(WaitFor([&] { return port.Events().size() == 5; }));
  EXPECT_EQ(port.Events().front(), "Unknown API event 200\n");
  EXPECT_EQ(port.Events().back(), "Unknown API event 204\n");

  Engine_Stop();  // returns only when the worker has ended
  EXPECT_FALSE(Engine_IsRunning());
  Api_PostEvent(Unknown(300));
  // Gives a worker that was wrongly still running time to take the event, so that an unchanged
  // count means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(port.Events().size(), 5u);  // queued after the stop: not executed
  EXPECT_EQ(Queue_Count(Api_GetQueue()), 1);
  Engine_ResetForTest();
  Api_ResetForTest();
}

TEST(EngineThreaded, TimerExpiriesReachTheWorker) {
  CapturePort port;
  Engine_ResetForTest();
  Timer_ResetForTest();
  Api_ResetForTest();
  // Three steps are needed here: the tick to count the timer down, the queue to carry the expiry,
  // and the worker to report it.
  Engine_SetStepHook([](const char *step) {
    return std::strcmp(step, "Api_CreateQueue") == 0 || std::strcmp(step, "Engine_WorkerThread") == 0 ||
           std::strcmp(step, "Timer_StartTick") == 0;
  });
  Engine_Start();
  Timer_Start(1021, 20);  // an id without a route: the worker reports it
  ASSERT_TRUE(WaitFor([&] { return port.Count("UNKNOWN TIMER EVENT ID 1021\n") == 1; }));
  Engine_Stop();
  // The tick was started by a step of its own and is stopped separately, before the timers are
  // reset.
  Timer_StopTick();
  Engine_ResetForTest();
  Timer_ResetForTest();
  Api_ResetForTest();
}
}  // namespace

#include <cstdlib>

#include "core/db/db.h"

namespace {
// The station database in a fresh temporary folder.
class EngineDbTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A writable array, since mkdtemp puts the real name in place of the X's.
    char tmpl[] = "/tmp/kestrel_engine_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/ALE.DAT";
    Db_ResetForTest();
    Db_SetPath(path_.c_str());
    Db_Open();
  }
  void TearDown() override {
    // The database lets go of its path before the folder is deleted, and the base class cleans up
    // last.
    Db_ResetForTest();
    const std::string cmd = "rm -rf '" + dir_ + "'";
    (void)!system(cmd.c_str());
    EngineTest::TearDown();
  }
  void Parse(std::vector<const char *> args) {
    Engine_SetCommandLine(static_cast<int>(args.size()), args.data());
    Engine_ParseCommandLine();
  }
  std::string dir_;
  std::string path_;
};

// A switch and the value the record's port field must then read as. The field is in network order,
// so on a little-endian machine 4000 (0x0FA0) reads as 0xA00F and 25 (0x0019) as 0x1900.
struct PortCase {
  const char *arg;
  int stored;
};
const PortCase kPortCases[] = {
    {"-P4000", 0xA00F}, {"/p4000", 0xA00F}, {"-P25", 0x1900}, {"-P0", 0},
};

TEST_F(EngineDbTest, PortSwitchStoresTheSwappedPortAndEnablesTheRemoteInterface) {
  for (const PortCase &c : kPortCases) {
    // Starts each case from a port that none of them stores and with the interface off, so both
    // results must come from the switch. This matters most for "-P0", whose stored value is 0.
    Db_SetRemotePort(0x1234);
    Db_DisableRemote();
    Parse({c.arg});
    EXPECT_EQ(Db_GetRemotePort(), c.stored) << c.arg;
    EXPECT_EQ(Db_IsRemoteEnabled(), 1) << c.arg;
  }
  EXPECT_TRUE(port.Events().empty());  // port switches print nothing
}

// A switch past the port rule changes nothing and says why (the program
// itself refuses it before anything starts; this is the engine's own guard).
TEST_F(EngineDbTest, PortSwitchPastTheRuleChangesNothing) {
  for (const char *arg : {"-p", "-P70000", "-P99999"}) {
    // The same starting values serve the opposite purpose here: both must still be there after the
    // parse.
    Db_SetRemotePort(0x1234);
    Db_DisableRemote();
    Parse({arg});
    EXPECT_EQ(Db_GetRemotePort(), 0x1234) << arg;
    EXPECT_EQ(Db_IsRemoteEnabled(), 0) << arg;
  }
}

// The prompt comes at every start until the station has an own address: a
// first run left without one (an empty answer) asks again next time.
TEST_F(EngineDbTest, OwnAddressPromptUntilThereIsOne) {
  ASSERT_EQ(Db_IsFirstRun(), 1);  // no file in the folder
  Engine_PromptOwnAddress();
  EXPECT_EQ(port.prompts, 1);
  ASSERT_EQ(Db_Save(), 1);
  // Reset, path and open stand for the next start of the program, reading back what was saved.
  Db_ResetForTest();
  Db_SetPath(path_.c_str());
  Db_Open();
  // The file exists now, so the second prompt can only come from the missing address, not from a
  // first run.
  ASSERT_EQ(Db_IsFirstRun(), 0);
  Engine_PromptOwnAddress();
  EXPECT_EQ(port.prompts, 2);
  OwnAddressRecord own{};
  std::strcpy(own.name, "K1ABC");
  ASSERT_NE(Db_AddOwnAddress(&own), nullptr);
  ASSERT_EQ(Db_Save(), 1);
  Db_ResetForTest();
  Db_SetPath(path_.c_str());
  Db_Open();
  Engine_PromptOwnAddress();
  // Still 2: the saved address was read back and the third start did not ask.
  EXPECT_EQ(port.prompts, 2);
}

TEST_F(EngineDbTest, StartUpTurnsScanningOffAndPromptsLast) {
  // Set first, so that the 0 found afterwards is the work of the start-up step and not the
  // default.
  Db_SetScanningActive();
  allowed = {"Db_ClearScanningActive", "Engine_PromptOwnAddress"};
  Engine_Start();
  EXPECT_EQ(Db_IsScanningActive(), 0);
  EXPECT_EQ(port.prompts, 1);
  EXPECT_EQ(steps.back(), "Engine_PromptOwnAddress");
}

TEST_F(EngineDbTest, ScanDwellFollowsTheScanRateAndAqc) {
  Db_GetConfig()->scanRate = 1;
  Db_DisableAqc();
  Timer_StartScanCountdown();
  // Rate 1 gives 19 and rate 0 twice that, 38. With AQC on the countdown is 7 although the rate is
  // still 0, so AQC overrides the rate.
  EXPECT_EQ(Timer_GetScanCountdown(), 19);
  Db_GetConfig()->scanRate = 0;
  Timer_StartScanCountdown();
  EXPECT_EQ(Timer_GetScanCountdown(), 38);
  Db_EnableAqc();
  Timer_StartScanCountdown();
  EXPECT_EQ(Timer_GetScanCountdown(), 7);
  Timer_StopScanCountdown();
  EXPECT_EQ(Timer_GetScanCountdown(), 0);
}
}  // namespace
