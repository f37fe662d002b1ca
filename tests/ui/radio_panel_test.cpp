// The radio control panel, key by key: what the radio is asked for (read
// from the radio control's record of driver calls and its last tuned
// frequency and mode), what the panel shows, and what lands in the channel
// table. Every expectation is worked out by hand from the panel's rules.
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/radio_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSlider>

#include <mutex>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/safe_queue.h"
#include "radio/radio.h"
#include "radio/radio_types.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
std::mutex g_callsMu;
std::vector<std::string> g_calls;
void RecordCall(const char *entry) {
  std::lock_guard<std::mutex> lk(g_callsMu);
  g_calls.emplace_back(entry);
}

// The key of a typed character.
int KeyId(char c) {
  if (c >= '1' && c <= '9') return IDC_KEY_1 + (c - '1');
  if (c == '0') return IDC_KEY_0;
  return IDC_KEY_POINT;  // '.' is the "*" key
}

class RadioPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    Radio_ResetForTest();
    KenwoodModelId = 0;
    RadioPanelDialogs_Register();
    Db_GetConfig()->radioType = RADIO_IC746PRO;
    Db_GetConfig()->unmutedAudioLevel = 40;
    Channel(3, 7100000, 0);  // LSB
    Db_SetCurrentChannel(3);
  }
  void TearDown() override {
    Radio_SetCallObserverForTest(nullptr);
    Radio_ResetForTest();
    Api_ResetForTest();
    Db_ResetForTest();
    KenwoodModelId = 0;
  }
  static void Channel(int n, int hz, int mode) {
    ChannelRecord r{};
    r.number = static_cast<uint8_t>(n);
    r.rxFrequency = hz;
    r.txFrequency = hz;
    r.rxMode = mode;
    r.txMode = mode;
    r.usage = 3;
    r.scanGroups = 1;
    r.power = 50;
    Db_StoreChannel(&r);
  }
  // Opens the panel; script runs inside it with the calls made by opening
  // already forgotten and the calls recorded from then on.
  void WithPanel(const std::function<void(CRadioControlDlg &)> &script) {
    TestDriver driver;
    driver.OnDialog(IDD_RADIO_CONTROL, [&](fw::Dialog &d) {
      Clear();
      Radio_SetCallObserverForTest(RecordCall);
      script(static_cast<CRadioControlDlg &>(d));
      Radio_SetCallObserverForTest(nullptr);
      if (d.isVisible()) TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(IDD_RADIO_CONTROL), fw::IDCANCEL);
    EXPECT_TRUE(driver.Unexpected().empty());
  }
  static void Type(fw::Dialog &d, const std::string &keys) {
    for (char c : keys) TestDriver::Click(d, KeyId(c));
  }
  static std::string Shown(fw::Dialog &d) { return TestDriver::Text(d, IDC_FREQUENCY_TEXT); }
  static std::string ModeShown(fw::Dialog &d) { return TestDriver::Text(d, IDC_MODE_TEXT); }
  static void Clear() {
    std::lock_guard<std::mutex> lk(g_callsMu);
    g_calls.clear();
  }
  static std::string Calls() {
    std::lock_guard<std::mutex> lk(g_callsMu);
    std::string s;
    for (const std::string &e : g_calls) s += (s.empty() ? "" : "; ") + e;
    return s;
  }
  static bool Called(const std::string &what) { return Calls().find(what) != std::string::npos; }
};

TEST_F(RadioPanel, OpensOnTheCurrentChannelWithTheKilohertzStep) {
  WithPanel([](CRadioControlDlg &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Radio Control ");
    EXPECT_EQ(Shown(d), " 7100000");
    EXPECT_EQ(ModeShown(d), " LSB ");
    EXPECT_EQ(d.Ctl().Check(IDC_STEP_1KHZ), 1);
    EXPECT_EQ(d.StepHz(), 1000);
    EXPECT_FALSE(d.Entering());
    // Opening stores the working channel as channel 0 but tunes nothing.
    EXPECT_EQ(Calls(), "");
    const ChannelRecord *ch0 = Db_GetChannel(0);
    EXPECT_EQ(ch0->rxFrequency, 7100000);
    EXPECT_EQ(ch0->rxMode, 0);
    EXPECT_EQ(Db_GetCurrentChannel(), 3);
  });
}

TEST_F(RadioPanel, WithoutACurrentChannelTheTextsStayEmptyAndTheWorkingChannelIs10MhzUsb) {
  Db_SetCurrentChannel(9);  // an empty slot
  WithPanel([](CRadioControlDlg &d) {
    EXPECT_EQ(Shown(d), "");
    EXPECT_EQ(ModeShown(d), "");
    TestDriver::Click(d, IDC_MODE_AM);
    EXPECT_EQ(Radio_LastRxFrequency(), 10000000);
    EXPECT_EQ(Radio_LastMode(), 5);
  });
}

// Keys, then the unit key: the frequency the radio is asked for and shown.
TEST_F(RadioPanel, KeypadTable) {
  const struct {
    const char *keys;
    int unitKey;
    int hz;
  } cases[] = {
      {"14.070", IDC_ENTER_MHZ, 14070000},
      {"7", IDC_ENTER_HZ, 10000},         // 7 Hz raised to the lowest
      {"90", IDC_ENTER_MHZ, 88000000},    // held at the highest
      {"7.1025", IDC_ENTER_MHZ, 7102500},  // rounded, not 7102499
      {"3.5735", IDC_ENTER_MHZ, 3573500},
      {"7102.5", IDC_ENTER_KHZ, 7102500},
      {"10.1387", IDC_ENTER_MHZ, 10138700},
      {"14070000", IDC_ENTER_HZ, 14070000},
      {"21.2.5", IDC_ENTER_MHZ, 21200000},  // the second point ends the number
      {".", IDC_ENTER_KHZ, 10000},          // no number: 0, raised
      {"0.0104", IDC_ENTER_MHZ, 10400},
      {"9999.4", IDC_ENTER_HZ, 10000},
      {"88000.0004", IDC_ENTER_KHZ, 88000000},
      {"87999.9996", IDC_ENTER_KHZ, 88000000},  // 87999999.6 Hz to the nearest Hz
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys);
    Db_SetCurrentChannel(3);
    WithPanel([&](CRadioControlDlg &d) {
      Type(d, c.keys);
      EXPECT_TRUE(d.Entering());
      TestDriver::Click(d, c.unitKey);
      EXPECT_FALSE(d.Entering());
      EXPECT_EQ(Shown(d), " " + std::to_string(c.hz));
      EXPECT_EQ(d.FrequencyHz(), c.hz);
      EXPECT_EQ(Radio_LastRxFrequency(), c.hz);
      EXPECT_EQ(Radio_LastMode(), 0);  // the current channel's LSB
      EXPECT_TRUE(Called("(" + std::to_string(c.hz) + ")")) << Calls();
      EXPECT_EQ(Db_GetCurrentChannel(), 0);
      EXPECT_EQ(Db_GetChannel(0)->rxFrequency, c.hz);
      EXPECT_EQ(Db_GetChannel(0)->txFrequency, c.hz);
    });
  }
}

TEST_F(RadioPanel, UnitKeysDoNothingUntilSomethingIsTyped) {
  WithPanel([](CRadioControlDlg &d) {
    for (int key : {IDC_ENTER_HZ, IDC_ENTER_KHZ, IDC_ENTER_MHZ}) TestDriver::Click(d, key);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Db_GetCurrentChannel(), 3);
    EXPECT_EQ(Shown(d), " 7100000");
  });
}

TEST_F(RadioPanel, ClearAndDelete) {
  WithPanel([](CRadioControlDlg &d) {
    // DEL while a tuned frequency is shown empties the entry.
    TestDriver::Click(d, IDC_DELETE);
    EXPECT_EQ(Shown(d), "");
    EXPECT_TRUE(d.Entering());
    Type(d, "145");
    TestDriver::Click(d, IDC_DELETE);
    EXPECT_EQ(Shown(d), "14");
    TestDriver::Click(d, IDC_DELETE);
    EXPECT_EQ(Shown(d), "1");
    // A one-character entry stays.
    TestDriver::Click(d, IDC_DELETE);
    EXPECT_EQ(Shown(d), "1");
    TestDriver::Click(d, IDC_CLEAR);
    EXPECT_EQ(Shown(d), "");
    EXPECT_TRUE(d.Entering());
    Type(d, "3");
    TestDriver::Click(d, IDC_ENTER_MHZ);
    EXPECT_EQ(Radio_LastRxFrequency(), 3000000);
  });
}

// Step buttons and UP/DN from the current channel's 7,100,000 Hz.
TEST_F(RadioPanel, StepTable) {
  const struct {
    int stepKey;
    const char *presses;  // U up, D down
    int hz;
  } cases[] = {
      {IDC_STEP_1KHZ, "U", 7101000},    {IDC_STEP_1KHZ, "DD", 7098000}, {IDC_STEP_100HZ, "UUU", 7100300},
      {IDC_STEP_10HZ, "DUD", 7099990}, {IDC_STEP_1HZ, "U", 7100001},   {IDC_STEP_1HZ, "DDDD", 7099996},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("presses ") + c.presses + " step " + std::to_string(c.stepKey));
    Db_SetCurrentChannel(3);
    WithPanel([&](CRadioControlDlg &d) {
      TestDriver::Click(d, c.stepKey);
      for (const char *p = c.presses; *p; ++p) TestDriver::Click(d, *p == 'U' ? IDC_STEP_UP : IDC_STEP_DOWN);
      EXPECT_EQ(Shown(d), " " + std::to_string(c.hz));
      EXPECT_EQ(Radio_LastRxFrequency(), c.hz);
      EXPECT_EQ(Radio_LastMode(), 0);  // still the current channel's LSB
      EXPECT_TRUE(Called("(" + std::to_string(c.hz) + ")")) << Calls();
    });
  }
}

TEST_F(RadioPanel, StepsStopAtTheLimitsWithoutTuning) {
  const struct {
    int startHz;
    int stepKey;
    int key;
    int shownHz;
  } cases[] = {
      {88000000, IDC_STEP_1KHZ, IDC_STEP_UP, 88000000},
      {87999500, IDC_STEP_1KHZ, IDC_STEP_UP, 88000000},
      {10000, IDC_STEP_1HZ, IDC_STEP_DOWN, 10000},
      {10050, IDC_STEP_100HZ, IDC_STEP_DOWN, 10000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.startHz);
    Channel(3, c.startHz, 1);
    WithPanel([&](CRadioControlDlg &d) {
      TestDriver::Click(d, c.stepKey);
      TestDriver::Click(d, c.key);
      EXPECT_EQ(Shown(d), " " + std::to_string(c.shownHz));
      EXPECT_EQ(d.FrequencyHz(), c.shownHz);
      EXPECT_EQ(Calls(), "");
      EXPECT_EQ(Db_GetCurrentChannel(), 3);
    });
  }
}

TEST_F(RadioPanel, ADigitAfterAStepWhileTypingIsAppendedToTheSteppedText) {
  WithPanel([](CRadioControlDlg &d) {
    Type(d, "5");
    TestDriver::Click(d, IDC_STEP_UP);  // from 7,100,000: the typed 5 is not entered
    EXPECT_EQ(Shown(d), " 7101000");
    EXPECT_TRUE(d.Entering());
    Type(d, "2");
    EXPECT_EQ(Shown(d), " 71010002");
    TestDriver::Click(d, IDC_ENTER_HZ);
    EXPECT_EQ(Radio_LastRxFrequency(), 71010002);
  });
}

// Mode buttons: the mode goes out with the working channel's frequency, the
// one last entered or stepped (not what is being typed).
TEST_F(RadioPanel, ModeTable) {
  const struct {
    int key;
    int mode;
    const char *text;
  } cases[] = {{IDC_MODE_USB, 1, " USB "}, {IDC_MODE_LSB, 0, " LSB "}, {IDC_MODE_FM, 3, " FM  "}, {IDC_MODE_AM, 5, " AM  "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Db_SetCurrentChannel(3);
    WithPanel([&](CRadioControlDlg &d) {
      Type(d, "14");
      TestDriver::Click(d, c.key);
      EXPECT_EQ(ModeShown(d), c.text);
      EXPECT_EQ(Shown(d), "14");
      EXPECT_EQ(Radio_LastRxFrequency(), 7100000);
      EXPECT_EQ(Radio_LastMode(), c.mode);
      EXPECT_EQ(Db_GetChannel(0)->rxMode, c.mode);
      EXPECT_EQ(Db_GetChannel(0)->txMode, c.mode);
      EXPECT_EQ(Db_GetCurrentChannel(), 0);
      // After a mode button a step keeps the new mode.
      TestDriver::Click(d, IDC_STEP_UP);
      EXPECT_EQ(Radio_LastRxFrequency(), 7101000);
      EXPECT_EQ(Radio_LastMode(), c.mode);
    });
  }
}

// These two types are sent their own channel command, and channel 0 does
// not become the current channel.
TEST_F(RadioPanel, YaesuChannelCommandTypesAreNotTunedThroughChannelZero) {
  for (int type : {RADIO_FT817DIG, RADIO_VX1700J2B}) {
    SCOPED_TRACE(type);
    Db_GetConfig()->radioType = type;
    Db_SetCurrentChannel(3);
    WithPanel([](CRadioControlDlg &d) {
      TestDriver::Click(d, IDC_MODE_USB);
      EXPECT_EQ(Db_GetCurrentChannel(), 3);
      EXPECT_EQ(Db_GetChannel(0)->rxMode, 1);
      EXPECT_EQ(Db_GetChannel(0)->rxFrequency, 7100000);
    });
  }
}

// The volume slider per radio type: its range (position 0 at the top), the
// position it opens at (range minus the configured level 40), or hidden.
TEST_F(RadioPanel, SliderTable) {
  const struct {
    int type;
    int kenwood;
    int range;  // -1 hidden, 0 left as it is
  } cases[] = {
      {RADIO_IC746PRO, 0, 255}, {RADIO_IC78, 0, 255}, {45, 0, 255},       {175, 0, 255},      {RADIO_TT538, 0, 127},
      {152, 0, 127},            {RADIO_TCI8174, 0, 125}, {RADIO_JST245, 0, 100}, {167, 0, 100}, {RADIO_TK90, 0, 31},
      {144, 0, 31},             {RADIO_KENWOOD, 16, -1}, {RADIO_KENWOOD, 20, 255}, {RADIO_KENWOOD_HS, 15, 255},
      {RADIO_KENWOOD_HS, 23, -1}, {RADIO_UNKNOWN, 0, -1}, {RADIO_FT817DIG, 0, -1}, {RADIO_JSB196, 0, 0},
      {RADIO_TBUS, 0, 0},       {RADIO_JSB196GM, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " model " + std::to_string(c.kenwood));
    Db_GetConfig()->radioType = c.type;
    KenwoodModelId = c.kenwood;
    EXPECT_EQ(RadioPanel_VolumeRange(c.type, c.kenwood), c.range);
    WithPanel([&](CRadioControlDlg &d) {
      QSlider *s = d.VolumeSlider();
      EXPECT_EQ(s->isVisibleTo(&d), c.range >= 0);
      EXPECT_EQ(d.Ctl().Get(IDC_VOLUME_FRAME)->isVisibleTo(&d), c.range >= 0);
      if (c.range > 0) {
        EXPECT_EQ(s->maximum(), c.range);
        // Level 40 above a 0..31 range puts the slider at its top.
        EXPECT_EQ(s->value(), c.range == 31 ? 0 : c.range - 40);
        EXPECT_TRUE(s->invertedAppearance());  // 0 at the top
      }
    });
  }
}

TEST_F(RadioPanel, SliderMovesSendTheLevelWhenItDiffersFromTheConfiguredOne) {
  // IC-746PRO: 0..255.
  const struct {
    int position;
    int level;  // -1: nothing sent
  } moves[] = {{0, 255}, {255, 0}, {215, -1}, {200, 55}, {100, 155}};
  for (const auto &m : moves) {
    SCOPED_TRACE(m.position);
    WithPanel([&](CRadioControlDlg &d) {
      d.VolumeSlider()->setValue(m.position == 215 ? 214 : 215);  // from a different place
      Clear();
      d.VolumeSlider()->setValue(m.position);
      if (m.level < 0) {
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(Radio_CurrentVolume(), 40);
      } else {
        EXPECT_EQ(Radio_CurrentVolume(), m.level);
        EXPECT_TRUE(Called("(" + std::to_string(m.level) + ")")) << Calls();
      }
    });
  }
}

TEST_F(RadioPanel, TheUpKeyMovesTheSliderTowardsTheLoudTop) {
  WithPanel([](CRadioControlDlg &d) {
    QSlider *s = d.VolumeSlider();
    s->setValue(100);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(s, &up);
    EXPECT_EQ(s->value(), 99);
    EXPECT_EQ(Radio_CurrentVolume(), 156);
  });
}

TEST_F(RadioPanel, OnAHundredStepRadioTopIsFullAndBottomIsSilent) {
  Db_GetConfig()->radioType = RADIO_JST245;
  WithPanel([](CRadioControlDlg &d) {
    d.VolumeSlider()->setValue(0);
    EXPECT_EQ(Radio_CurrentVolume(), 100);
    d.VolumeSlider()->setValue(100);
    EXPECT_EQ(Radio_CurrentVolume(), 0);
  });
}

TEST_F(RadioPanel, TypesWithoutAPanelLevelSendNothingFromTheSlider) {
  Db_GetConfig()->radioType = RADIO_JSB196;
  WithPanel([](CRadioControlDlg &d) {
    d.VolumeSlider()->setValue(50);
    d.VolumeSlider()->setValue(0);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Radio_CurrentVolume(), 0);  // never loaded either
  });
}

TEST_F(RadioPanel, SaveAddsAReceiveOnlyChannelInGroupZeroOnlyAfterOk) {
  Channel(1, 3500000, 0);
  Channel(2, 5000000, 1);
  for (int answer : {fw::IDCANCEL, fw::IDOK}) {
    SCOPED_TRACE(answer);
    TestDriver driver;
    driver.OnDialog(IDD_RADIO_CONTROL, [&](fw::Dialog &d) {
      Type(d, "14.2");
      TestDriver::Click(d, IDC_ENTER_MHZ);
      TestDriver::Click(d, IDC_SAVE);
      TestDriver::PressCancel(d);
    });
    std::string caption;
    driver.OnDialog(IDD_ARE_YOU_SURE, [&](fw::Dialog &d) {
      caption = d.windowTitle().toStdString();
      if (answer == fw::IDOK) TestDriver::PressOk(d);
      else TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(IDD_RADIO_CONTROL), fw::IDCANCEL);
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_EQ(caption, "Are you sure !");
    const ChannelRecord *ch4 = Db_GetChannel(4);  // 3 is the current one, 4 the first free
    if (answer == fw::IDCANCEL) {
      EXPECT_NE(ch4->inUse, 1);
      continue;
    }
    ASSERT_EQ(ch4->inUse, 1);
    EXPECT_EQ(ch4->rxFrequency, 14200000);
    EXPECT_EQ(ch4->txFrequency, 14200000);
    EXPECT_EQ(ch4->rxMode, 0);
    EXPECT_EQ(ch4->usage, 0);
    EXPECT_EQ(ch4->scanGroups, 1);
    EXPECT_EQ(ch4->power, 0);
    EXPECT_EQ(ch4->antenna, 0);
    EXPECT_EQ(Db_GetChannel(5)->inUse, 0);
    // The working channel stays channel 0.
    EXPECT_EQ(Db_GetChannel(0)->rxFrequency, 14200000);
  }
}

TEST_F(RadioPanel, ScanPostsTheToggleAndShowsTheCurrentChannel) {
  Api_CreateQueue();
  WithPanel([](CRadioControlDlg &d) {
    Type(d, "12");
    Channel(3, 7200000, 3);  // the engine moved on meanwhile
    TestDriver::Click(d, IDC_SCAN);
    ASSERT_EQ(Queue_Count(Api_GetQueue()), 1);
    auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
    EXPECT_EQ(ev->type, API_EV_TOGGLE_SCAN);
    EXPECT_EQ(ev->length, 0);
    Api_FreeEvent(ev);
    EXPECT_EQ(Shown(d), " 7200000");
    EXPECT_EQ(ModeShown(d), " FM  ");
    EXPECT_TRUE(d.Entering());  // left as it was
    EXPECT_EQ(Calls(), "");
  });
}

TEST_F(RadioPanel, TheStatusRefreshFollowsTheCurrentChannelUnlessTyping) {
  Channel(3, 7100000, 22);
  WithPanel([](CRadioControlDlg &d) {
    EXPECT_EQ(ModeShown(d), "USB-D");
    Channel(3, 7150000, 21);
    d.RefreshFromStation();
    EXPECT_EQ(Shown(d), " 7150000");
    EXPECT_EQ(ModeShown(d), "USB-D");  // only the four plain modes replace it
    Channel(3, 7160000, 0);
    d.RefreshFromStation();
    EXPECT_EQ(ModeShown(d), " LSB ");
    Type(d, "9");
    Channel(3, 3600000, 1);
    d.RefreshFromStation();
    EXPECT_EQ(Shown(d), "9");
    EXPECT_EQ(ModeShown(d), " LSB ");
  });
}

TEST_F(RadioPanel, QuitChangesNothing) {
  WithPanel([](CRadioControlDlg &d) {
    Type(d, "14");
    TestDriver::Click(d, fw::IDCANCEL);
    EXPECT_EQ(Calls(), "");
  });
  EXPECT_EQ(Db_GetCurrentChannel(), 3);
  EXPECT_EQ(RadioPanel_Shown(), nullptr);
}
}  // namespace
#endif

#ifdef KESTREL_HAVE_QT
#include <stdlib.h>

#include <filesystem>

#include "platform/folders.h"
#include "ui/dialogs/ambush_dialogs.h"
#include "ui/dialogs/recorder_dialog.h"
#include "ui/frame/command_table.h"
#include "ui/frame/main_frame_window.h"

namespace {
// Tools/Radio Control opens the panel; while it is shown the frame's status
// refresh brings it the current channel. The ambush and recorder commands
// open their dialogs.
TEST(RadioPanelFrame, MenuCommandsOpenThePanelAmbushAndRecorderDialogs) {
  UiTestApp();
  const std::string before = Platform_WorkingFolder();
  char pattern[] = "/tmp/kestrel_uiradio_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
  Db_ResetForTest();
  Display_ResetForTest();
  Radio_ResetForTest();
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    Db_GetConfig()->radioType = RADIO_IC746PRO;
    ChannelRecord r{};
    r.number = 6;
    r.rxFrequency = r.txFrequency = 5357000;
    r.rxMode = r.txMode = 1;
    Db_StoreChannel(&r);
    Db_SetCurrentChannel(6);
    TestDriver driver;
    std::string opened, refreshed;
    driver.OnDialog(IDD_RADIO_CONTROL, [&](fw::Dialog &d) {
      opened = TestDriver::Text(d, IDC_FREQUENCY_TEXT);
      EXPECT_EQ(RadioPanel_Shown(), &d);
      r.rxFrequency = 5371500;
      Db_StoreChannel(&r);
      frame.OnRefreshStatus();
      refreshed = TestDriver::Text(d, IDC_FREQUENCY_TEXT);
      TestDriver::PressCancel(d);
    });
    EXPECT_TRUE(frame.Commands().IsEnabled(ID_RADIO_CONTROL));
    ASSERT_TRUE(frame.Commands().Run(ID_RADIO_CONTROL));
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_EQ(opened, " 5357000");
    EXPECT_EQ(refreshed, " 5371500");
    EXPECT_EQ(RadioPanel_Shown(), nullptr);

    // Call/Ambush opens the ambush list; Configuration/Recorder its settings,
    // only while the resources are held.
    int ambush = 0, recorder = 0;
    driver.OnDialog(IDD_AMBUSH, [&](fw::Dialog &d) {
      ++ambush;
      TestDriver::PressCancel(d);
    });
    ASSERT_TRUE(frame.Commands().Run(ID_AMBUSH));
    EXPECT_EQ(ambush, 1);
    Db_GetConfig()->resourcesHeld = 0;
    frame.Commands().Run(ID_RECORDER);
    EXPECT_TRUE(driver.Opened().empty() || driver.Opened().back() != IDD_RECORDER);
    Db_GetConfig()->resourcesHeld = 1;
    driver.OnDialog(IDD_RECORDER, [&](fw::Dialog &d) {
      ++recorder;
      TestDriver::PressCancel(d);
    });
    ASSERT_TRUE(frame.Commands().Run(ID_RECORDER));
    EXPECT_EQ(recorder, 1);
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_TRUE(driver.Unexpected().empty());
  }
  Radio_ResetForTest();
  Db_ResetForTest();
  Platform_SetWorkingFolder(before.c_str());
  std::filesystem::remove_all(pattern);
}
}  // namespace
#endif

#ifdef KESTREL_HAVE_QT
namespace {
// The frame refreshes the shown panel through RadioPanel_Shown(): a panel
// destroyed without being closed must not stay there.
TEST(RadioPanelShown, APanelDestroyedWhileShownIsForgotten) {
  UiTestApp();
  Db_ResetForTest();
  Db_SetDefaults();
  Radio_ResetForTest();
  RadioPanelDialogs_Register();
  auto *panel = new CRadioControlDlg();
  panel->OnInitDialog();  // what opening does before the modal loop
  EXPECT_EQ(RadioPanel_Shown(), panel);
  delete panel;
  EXPECT_EQ(RadioPanel_Shown(), nullptr);
  Radio_ResetForTest();
  Db_ResetForTest();
}
}  // namespace
#endif
