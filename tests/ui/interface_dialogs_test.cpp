/*
 * Drives the remote-control, tracing, e-mail, file transfer, sound card and tuner dialogs as a
 * user would and checks what they leave behind. A test registers a handler for a dialog id, and
 * opening that dialog runs the handler, which types, clicks and closes it. The results are then
 * read in three places: the configuration in memory, the bytes of ALE.DAT, and g_calls, where the
 * spy actions log what the dialogs asked of the station. The fixture gives each test an empty
 * temporary folder and cleared spies, so the presence of ALE.DAT tells whether a dialog saved.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <QSlider>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "platform/audio.h"
#include "platform/folders.h"
#include "radio/atu.h"
#include "ui/dialogs/interface_dialogs.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Counted from the start of the file, whereas the three offsets below count from the start of this
// record. A change to the layout ahead of any of these fields has to be followed here.
constexpr size_t kConfigOffset = 2074556;  // the configuration record in ALE.DAT
constexpr size_t kListenAddressAt = 14044;
constexpr size_t kRemotePortAt = 14048;
constexpr size_t kRemoteEnabledAt = 14052;

// What the dialogs asked of the station, in order.
std::vector<std::string> g_calls;
// Index 1 holds the input devices and index 0 the output devices, as the spy list function below
// picks them.
std::vector<AudioDeviceInfo> g_devices[2];  // [input]
// 1 makes the dialog show the microphone as the input, 0 stands for the line input.
int g_micSelected = 0;
// The options from the latest "dlp configure" call.
int32_t g_dlp[11];

void Call(const std::string &what) { g_calls.push_back(what); }
// The entries are matched to the members of InterfaceActions by position, so their order has to
// follow that type. The lambdas capture nothing and keep their results in the globals above. The
// table has static lifetime because the dialogs hold a pointer to it between calls.
const InterfaceActions kSpies = {
    [](bool input) { return g_devices[input ? 1 : 0]; },
    [] { Call("close card"); },
    [] { Call("open card"); },
    [](int v) { Call("input level " + std::to_string(v)); },
    [](int v) { Call("speaker level " + std::to_string(v)); },
    [] { return g_micSelected; },
    [](int v) { Call("select input " + std::to_string(v)); },
    [] { Call("remote start"); },
    [] { Call("remote stop"); },
    [](const int32_t o[11]) {
      // An array parameter is really a pointer, so the size is taken from g_dlp: eleven values of
      // four bytes, 44 in all.
      std::memcpy(g_dlp, o, sizeof g_dlp);
      Call("dlp configure");
    },
    [] { Call("mail start"); },
    [] { Call("mail stop"); },
    [] { Call("tuner version"); },
};

// Reads in binary mode so that no byte is changed on the way. A file that cannot be opened gives
// an empty string, which is why a test checks the size before it cuts pieces out.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Interface : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    // Remembered before the change, so that TearDown can put the process back in its former
    // folder.
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_uicfg_if_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
    // Removes any file that opening the database has left, so that Saved() reports only what
    // happens afterwards.
    std::filesystem::remove(dir_ + "/ALE.DAT");
    InterfaceDialogs_Register();
    InterfaceDialogs_SetActionsForTest(&kSpies);
    g_calls.clear();
    g_devices[0].clear();
    g_devices[1].clear();
    g_micSelected = 0;
  }
  void TearDown() override {
    // The real actions come back first. The working folder is then restored before the temporary
    // one is deleted, so the process is not left in a folder that no longer exists.
    InterfaceDialogs_SetActionsForTest(nullptr);
    Db_ResetForTest();
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  bool Saved() const { return std::filesystem::exists(dir_ + "/ALE.DAT"); }
  std::string SavedFile() const { return ReadFile(dir_ + "/ALE.DAT"); }
  std::string before_, dir_;
};

// Returns the entry texts in list order, so a test can check the order as well as the contents.
// The id has to be that of a combo box.
std::vector<std::string> Items(fw::Dialog &d, int id) {
  std::vector<std::string> items;
  auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(id));
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// Chooses list entry pos as the user does.
void Choose(fw::Dialog &d, int id, int pos) {
  auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(id));
  combo->setCurrentIndex(pos);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the signal
  // is sent by hand to reach the dialog's handler.
  emit combo->activated(pos);
}

// ---- Remote-control interface ----

TEST_F(Interface, RemoteInterfaceAddressAndPortLandInTheImageInNetworkOrder) {
  TestDriver driver;
  driver.OnDialog(IDD_GANNET, [](fw::Dialog &d) {
    const char *octets[] = {"192", "168", "1", "20"};
    // The four octet fields have consecutive ids, 1293 to 1296, from the first octet to the last.
    for (int i = 0; i < 4; ++i) TestDriver::SetText(d, 1293 + i, octets[i]);
    TestDriver::SetText(d, IDC_GANNET_PORT, "4000");
    TestDriver::Click(d, IDC_GANNET_ENABLED);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_GANNET), fw::IDOK);
  EXPECT_EQ(g_calls, std::vector<std::string>{"remote start"});
  const std::string file = SavedFile();
  // Guards the substr calls below, which throw when the start lies beyond the end of the string.
  ASSERT_GT(file.size(), kConfigOffset + kRemotePortAt + 4);
  EXPECT_EQ(file.substr(kConfigOffset + kListenAddressAt, 4), std::string("\xC0\xA8\x01\x14", 4));
  // 4000 is 0x0FA0. The high byte comes first and the upper half of the four-byte field stays
  // zero. The explicit length of 4 keeps the zero bytes, at which a plain literal would end.
  EXPECT_EQ(file.substr(kConfigOffset + kRemotePortAt, 4), std::string("\x0F\xA0\x00\x00", 4));

  // Opened again from the saved file: the same values.
  Db_ResetForTest();
  ASSERT_EQ(Db_Open(), 1);
  std::vector<std::string> shown;
  driver.OnDialog(IDD_GANNET, [&](fw::Dialog &d) {
    // 1297 is the port field, which follows the four octets, so five texts are collected before
    // the check mark.
    for (int id = 1293; id <= 1297; ++id) shown.push_back(TestDriver::Text(d, id));
    shown.push_back(std::to_string(d.Ctl().Check(IDC_GANNET_ENABLED)));
    TestDriver::Click(d, IDC_GANNET_ENABLED);  // off: the interface stops
    TestDriver::PressOk(d);
  });
  // Drops the "remote start" of the first round, leaving only what the second OK asks for.
  g_calls.clear();
  driver.Open(IDD_GANNET);
  EXPECT_EQ(shown, (std::vector<std::string>{"192", "168", "1", "20", "4000", "1"}));
  EXPECT_EQ(g_calls, std::vector<std::string>{"remote stop"});
  EXPECT_EQ(Db_GetConfig()->remoteEnabled, 0);
  EXPECT_EQ(SavedFile().substr(kConfigOffset + kRemoteEnabledAt, 4), std::string(4, '\0'));
}

TEST_F(Interface, RemoteInterfaceOutOfRangeKeepsTheDialogOpen) {
  // The values lie just outside the octet range at both ends, and above the port range. 70000 is a
  // telling one: cut to 16 bits it would become 4464 and pass for a valid port.
  const struct {
    int id;
    const char *typed;
    const char *message;
  } cases[] = {
      {1293, "256", "Please enter an integer between 0 and 255."},
      {1296, "-1", "Please enter an integer between 0 and 255."},
      {IDC_GANNET_PORT, "70000", "PORT: A WHOLE NUMBER FROM 1 TO 65535"},
      {IDC_GANNET_PORT, "99999", "PORT: A WHOLE NUMBER FROM 1 TO 65535"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.typed);
    g_calls.clear();
    // A new driver for each case starts with no message boxes, so the count of one below belongs
    // to this case alone.
    TestDriver driver;
    bool open = false;
    driver.OnDialog(IDD_GANNET, [&](fw::Dialog &d) {
      TestDriver::SetText(d, k.id, k.typed);
      TestDriver::PressOk(d);
      // Read between OK and Cancel: a refused OK has to leave the dialog on the screen.
      open = d.isVisible();
      // The dialog is still running after the refused OK, and Open returns only once something
      // closes it.
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(IDD_GANNET), fw::IDCANCEL);
    EXPECT_TRUE(open);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, k.message);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Db_GetConfig()->listenAddress, 0);
  }
}

// ---- Tracing ----

TEST_F(Interface, TracingSwitchesAndTheDataLinkTraceByte) {
  // Pairs each check box with the configuration field it has to set, by pointer to member, so one
  // loop can test all seven.
  const struct {
    int id;
    int32_t ConfigRecord::*field;
  } boxes[] = {
      {1428, &ConfigRecord::traceRxWords}, {1429, &ConfigRecord::traceTxWords}, {1430, &ConfigRecord::traceStates},
      {1431, &ConfigRecord::traceEvents},  {1432, &ConfigRecord::traceCommands}, {1433, &ConfigRecord::traceTimers},
      {1460, &ConfigRecord::traceSerial},
  };
  for (const auto &b : boxes) {
    SCOPED_TRACE(b.id);
    // The defaults have these switches off, so a single click turns exactly one of them on.
    Db_SetDefaults();
    g_calls.clear();
    TestDriver driver;
    driver.OnDialog(IDD_TRACING, [&](fw::Dialog &d) {
      TestDriver::Click(d, b.id);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_TRACING);
    // Looks at all seven fields and not just the clicked one, which catches a box wired to a
    // neighbour's field.
    for (const auto &other : boxes) EXPECT_EQ(Db_GetConfig()->*other.field, other.id == b.id ? 1 : 0) << other.id;
    EXPECT_EQ(g_calls, std::vector<std::string>{"dlp configure"});
  }
  // The trace value holds more than the switch: only its lowest byte changes.
  Db_SetDefaults();
  // The low byte is zero, so the box has to show off although the whole value is not zero. After
  // the click the value is 0x1201, with the 0x12 above it untouched.
  Db_GetConfig()->dlpOptions[5] = 0x1200;
  g_calls.clear();
  TestDriver driver;
  int shownOff = -1;
  driver.OnDialog(IDD_TRACING, [&](fw::Dialog &d) {
    shownOff = d.Ctl().Check(IDC_TRACE_FS1052);
    TestDriver::Click(d, IDC_TRACE_FS1052);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_TRACING);
  EXPECT_EQ(shownOff, 0);
  EXPECT_EQ(Db_GetConfig()->dlpOptions[5], 0x1201);
  // The data link gets all eleven options in their order: the defaults with trace on.
  const int32_t want[11] = {0, 1, 0, 100, 10, 0x1201, 1, 0, 6, 300, 1200};
  EXPECT_EQ(std::memcmp(g_dlp, want, sizeof want), 0);
  EXPECT_FALSE(Saved());  // tracing is not written to disk here
}

// ---- E-mail and file transfer ----

TEST_F(Interface, EmailGatewaySwitchAndSecureFlag) {
  // The call depends on the state after OK and not on whether it changed. In the third row the
  // gateway was already on and is started again with the new secure flag; in the last row nothing
  // is clicked and stop is still called.
  const struct {
    int enabledBefore;
    bool clickEnable, clickSecure;
    int enabledAfter, secureAfter;
    const char *call;
  } cases[] = {
      {0, true, false, 1, 0, "mail start"},
      {1, true, false, 0, 0, "mail stop"},
      {1, false, true, 1, 1, "mail start"},
      {0, false, false, 0, 0, "mail stop"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.enabledBefore) + (k.clickEnable ? " enable" : "") + (k.clickSecure ? " secure" : ""));
    Db_SetDefaults();
    Db_GetConfig()->mailGatewayEnabled = k.enabledBefore;
    Db_GetConfig()->emailSecure = 0;
    // The file of the previous row would otherwise make Saved() true without a save in this one.
    std::filesystem::remove(dir_ + "/ALE.DAT");
    g_calls.clear();
    TestDriver driver;
    int shown = -1;
    driver.OnDialog(IDD_EMAIL_CONFIG, [&](fw::Dialog &d) {
      shown = d.Ctl().Check(IDC_EMAIL_ENABLE);
      if (k.clickEnable) TestDriver::Click(d, IDC_EMAIL_ENABLE);
      if (k.clickSecure) TestDriver::Click(d, IDC_EMAIL_SECURE);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_EMAIL_CONFIG);
    EXPECT_EQ(shown, k.enabledBefore);
    EXPECT_EQ(Db_GetConfig()->mailGatewayEnabled, k.enabledAfter);
    EXPECT_EQ(Db_GetConfig()->emailSecure, k.secureAfter);
    EXPECT_EQ(g_calls, std::vector<std::string>{k.call});
    EXPECT_TRUE(Saved());
  }
}

TEST_F(Interface, SecureFileTransferIsSavedOnOkOnly) {
  TestDriver driver;
  driver.OnDialog(IDD_FTP_CONFIG, [](fw::Dialog &d) {
    TestDriver::Click(d, IDC_FTP_SECURE);
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_FTP_CONFIG);
  EXPECT_EQ(Db_GetConfig()->transferCipherEnabled, 0);
  EXPECT_FALSE(Saved());
  // The click toggles the box. Had the cancelled click been kept, this one would switch the flag
  // back to 0 and the check for 1 would fail.
  driver.OnDialog(IDD_FTP_CONFIG, [](fw::Dialog &d) {
    TestDriver::Click(d, IDC_FTP_SECURE);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_FTP_CONFIG);
  EXPECT_EQ(Db_GetConfig()->transferCipherEnabled, 1);
  EXPECT_TRUE(Saved());
}

// ---- Sound card ----

TEST_F(Interface, SoundDevicesAreTheCardsThatTakeTheStreamThenTheDefault) {
  // The two lists differ on purpose: device 2 is at position 1 among the inputs but at position 0
  // among the outputs, so a mix-up of position and device number shows.
  g_devices[1] = {{0, "HDA Intel PCH"}, {2, "USB Audio CODEC"}};
  g_devices[0] = {{2, "USB Audio CODEC"}};
  Db_GetConfig()->waveInDevice = 2;
  Db_GetConfig()->waveOutDevice = -1;
  TestDriver driver;
  std::vector<std::string> in, out;
  int inSel = -2, outSel = -2;
  driver.OnDialog(IDD_SOUNDCARD, [&](fw::Dialog &d) {
    in = Items(d, IDC_SND_INPUT);
    out = Items(d, IDC_SND_OUTPUT);
    inSel = d.Ctl().CurSel(IDC_SND_INPUT);
    outSel = d.Ctl().CurSel(IDC_SND_OUTPUT);
    Choose(d, IDC_SND_INPUT, 0);   // HDA: device 0
    Choose(d, IDC_SND_OUTPUT, 0);  // USB: device 2
    TestDriver::PressCancel(d);    // what was chosen stays chosen
  });
  driver.Open(IDD_SOUNDCARD);
  EXPECT_EQ(in, (std::vector<std::string>{" HDA Intel PCH", " USB Audio CODEC", " Default Device"}));
  EXPECT_EQ(out, (std::vector<std::string>{" USB Audio CODEC", " Default Device"}));
  // Input device 2 is the second entry. For the output, -1 means the default, which is the last
  // entry and here also has position 1.
  EXPECT_EQ(inSel, 1);
  EXPECT_EQ(outSel, 1);
  EXPECT_EQ(Db_GetConfig()->waveInDevice, 0);
  EXPECT_EQ(Db_GetConfig()->waveOutDevice, 2);
  // Each choice closes the card and opens it again at once, so two choices give two pairs, and
  // Cancel adds nothing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"close card", "open card", "close card", "open card"}));
}

TEST_F(Interface, WithoutCardsOnlyTheDefaultDeviceIsListed) {
  Db_GetConfig()->waveInDevice = 3;  // a card no longer there: nothing selected
  TestDriver driver;
  std::vector<std::string> in;
  int sel = -2;
  driver.OnDialog(IDD_SOUNDCARD, [&](fw::Dialog &d) {
    in = Items(d, IDC_SND_INPUT);
    sel = d.Ctl().CurSel(IDC_SND_INPUT);
    Choose(d, IDC_SND_INPUT, 0);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SOUNDCARD);
  EXPECT_EQ(in, std::vector<std::string>{" Default Device"});
  EXPECT_EQ(sel, -1);
  // The only entry is the default device, so choosing position 0 stores -1 and not 0.
  EXPECT_EQ(Db_GetConfig()->waveInDevice, -1);
  EXPECT_FALSE(Saved());  // this dialog never saves
}

TEST_F(Interface, LevelsAndInputApplyAtOnce) {
  Db_GetConfig()->rxAudioLevel = 30;
  Db_GetConfig()->txAudioLevel = 70;
  g_micSelected = 1;
  TestDriver driver;
  int in = -1, speaker = -1, mic = -1, line = -1, ticks = -1, top = -1;
  driver.OnDialog(IDD_SOUNDCARD, [&](fw::Dialog &d) {
    // The cast relies on the class registered for IDD_SOUNDCARD and gives access to its sliders.
    auto &dlg = static_cast<CSoundcardConfigureDlg &>(d);
    in = dlg.Slider(IDC_SND_INPUT_LEVEL)->value();
    speaker = dlg.Slider(IDC_SND_SPEAKER_LEVEL)->value();
    ticks = dlg.Slider(IDC_SND_INPUT_LEVEL)->tickInterval();
    top = dlg.Slider(IDC_SND_SPEAKER_LEVEL)->maximum();
    mic = d.Ctl().Check(IDC_SND_MIC_IN);
    line = d.Ctl().Check(IDC_SND_LINE_IN);
    // The new value goes to the configuration and the station while the dialog is open, so the
    // Cancel further down does not take it back.
    dlg.Slider(IDC_SND_INPUT_LEVEL)->setValue(45);    // a key press moves it
    dlg.Slider(IDC_SND_SPEAKER_LEVEL)->setValue(100);
    TestDriver::Click(d, IDC_SND_LINE_IN);
    TestDriver::Click(d, IDC_SND_LINE_IN);  // clicking it again keeps it the input
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_SOUNDCARD);
  EXPECT_EQ(in, 30);
  EXPECT_EQ(speaker, 70);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(top, 100);
  EXPECT_EQ(mic, 1);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(Db_GetConfig()->rxAudioLevel, 45);
  EXPECT_EQ(Db_GetConfig()->txAudioLevel, 100);
  // The log keeps the order of the actions. Both clicks on the line input are passed on, the
  // second with the same value.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"input level 45", "speaker level 100", "select input 0",
                                               "select input 0"}));
}

// ---- Tuner ----

TEST_F(Interface, TunerDialogAsksForTheFirmwareAndShowsIt) {
  Atu_ResetForTest();  // no reply has come: the text is the label alone
  TestDriver driver;
  std::string text;
  driver.OnDialog(IDD_AT200PC, [&](fw::Dialog &d) {
    // The text is read while the dialog is open, before OK closes it.
    text = TestDriver::Text(d, IDC_AT200_TEXT);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_AT200PC);
  EXPECT_EQ(g_calls, std::vector<std::string>{"tuner version"});
  EXPECT_EQ(text, "Firmware Version ");
}
}  // namespace
#endif
