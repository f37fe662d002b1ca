/*
 * Runs the station's start, main window and shutdown in one process, built only with Qt, and
 * checks what an operator would see: panes, status, menus, dialogs and the saved database. Each
 * test makes a TestDriver, a CMainFrame and a QtPort on that frame, then calls App_InitInstance,
 * directly or through Start, with the driver answering the first-run prompt by its dialog id.
 * Prints and status posts reach the widgets later through the GUI event loop, so tests pump with
 * PumpUntil before comparing a view, while the display's own text can be read at once. Station
 * state is global: the fixture resets it around each test, and a test puts back the other hooks it
 * sets.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QLocale>
#include <QToolBar>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ale/link/link_sm.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/audio.h"
#include "platform/folders.h"
#include "station/app_main.h"
#include "station/engine.h"
#include "station/resources.h"
#include "ui/app/ale_app.h"
#include "ui/app/app_dialogs.h"
#include "ui/frame/command_table.h"
#include "ui/frame/data_bar.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Of the engine start only the first-run prompt runs: no threads or devices.
bool OnlyThePrompt(const char *step) { return std::strcmp(step, "Engine_PromptOwnAddress") == 0; }

// Outlives a single test, so the shutdown test clears it before installing RecordStep.
std::vector<std::string> g_steps;
// The result tells the caller whether to carry out the step. "Wait" is noted but skipped, which
// spares the test the delay, while the other steps really run: the shutdown test needs Db_Save to
// write its file.
bool RecordStep(const char *step) {
  g_steps.emplace_back(step);
  return std::strcmp(step, "Wait") != 0;
}

// A station in a fresh temporary folder.
class Station : public ::testing::Test {
 protected:
  // Order matters here: the application object must exist before a test builds its first widget,
  // and the new folder must be current before the station starts, as it opens files such as
  // CONFIG.DAT and ALE.DAT by relative name. An empty folder is what makes each start a first run.
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal. Afterwards it holds the real path.
    char pattern[] = "/tmp/kestrel_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
    Engine_ResetForTest();
    Resources_ResetForTest();
    // A test that needs more of the engine start replaces this hook before App_InitInstance, as
    // the sound card test does.
    Engine_SetStepHook(OnlyThePrompt);
    PlatformAudio_SetInputRoute("sim");
    PlatformAudio_SetOutputRoute("sim");
  }
  // The test body has returned by now, so its frame, port and driver are already destroyed; only
  // global state is left to undo.
  void TearDown() override {
    // A reclaim may have opened the (simulated) sound card again.
    Audio_CloseSoundCard();
    // The port was a local of the test body. Without this a later notification could still go to
    // the destroyed object.
    Notify_SetPort(nullptr);
    App_SetShutdownHookForTest(nullptr);
    Engine_ResetForTest();
    Db_ResetForTest();
    Display_ResetForTest();
    Resources_ResetForTest();
    PlatformAudio_SetInputRoute("alsa:default");
    PlatformAudio_SetOutputRoute("alsa:default");
    // Leave the folder before removing it, or the process would stay in a working folder that no
    // longer exists and relative file names would fail in the next test.
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  // Starts the station; the first-run prompt gets the address given.
  void Start(CMainFrame *frame, QtPort *port, TestDriver *driver, const char *address = "K1ABC") {
    // The handler is registered first because the prompt opens and is answered inside
    // App_InitInstance. Capturing the bare pointer is enough, since the handler runs before Start
    // returns.
    driver->OnDialog(IDD_OWN_ADDRESS, [address](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_OWN_ADDRESS, address);
      TestDriver::PressOk(d);
    });
    // A failed ASSERT leaves only the function it stands in, by a plain return, which is why this
    // helper has to return void.
    ASSERT_TRUE(App_InitInstance(frame, port, 0, nullptr));
  }
  // Latin-1 gives one byte per character, so the offsets that find and substr work with are
  // character positions in the pane.
  static std::string Events(CMainFrame &f) { return f.EventView()->toPlainText().toLatin1().toStdString(); }
  static std::string Data(CMainFrame &f) { return f.GetDataView()->toPlainText().toLatin1().toStdString(); }

  // The folder to go back to, and the temporary one; tests also build the paths of their own files
  // from dir_.
  std::string before_, dir_;
};

// Newest text stands on top, so a smaller offset in the event pane means a later print. The
// comparisons of positions below rest on that.
TEST_F(Station, StartUpShowsThePromptThenBannerListingsAndConfigInOrder) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  // Escape and an empty OK leave the prompt open; a name closes it.
  driver.OnDialog(IDD_OWN_ADDRESS, [](fw::Dialog &d) {
    // These checks run inside the handler, while App_InitInstance is still waiting for the prompt
    // to close.
    TestDriver::PressEscape(d);
    EXPECT_TRUE(d.isVisible());
    TestDriver::PressOk(d);
    EXPECT_TRUE(d.isVisible());
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1ABC");
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(App_InitInstance(&frame, &port, 0, nullptr));
  // One entry although OK was pressed twice: the refused attempts kept the same dialog open and
  // did not open a new one.
  EXPECT_EQ(driver.Opened(), std::vector<int>{IDD_OWN_ADDRESS});
  EXPECT_TRUE(driver.Unexpected().empty());
  ASSERT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_EQ(frame.windowTitle().toStdString(), "Kestrel - MIL-STD 188-141B & MIL-STD 188-110B Controller");

  // No pumping is needed here: when App_InitInstance returns, the start-up texts are already in
  // both views.
  const std::string events = Events(frame);
  const std::string data = Data(frame);
  // Newest first: the missing CONFIG.DAT, then Begin, the listing, End.
  const size_t config = events.find(" FILE NOT FOUND CONFIG.DAT\n");
  const size_t begin = events.find("][Begin display of current OWN Address Book listing]\n");
  const size_t own = events.find("K1ABC");
  const size_t end = events.find("][End of current OWN Address Book listing]\n");
  ASSERT_NE(config, std::string::npos) << events;
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(own, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(config, begin);
  EXPECT_LT(begin, own);
  EXPECT_LT(own, end);
  // The slots read from 00 to 19, as printed (not the pieces turned about).
  const size_t first = events.find("00 K1ABC ");
  // The last slot is unused and shows dots where a name would stand. Finding it below slot 00
  // shows that a listing keeps its own reading order although whole prints are stacked newest
  // first.
  const size_t last = events.find("19 ............... ");
  ASSERT_NE(first, std::string::npos) << events;
  ASSERT_NE(last, std::string::npos) << events;
  EXPECT_LT(first, last) << events;
  EXPECT_LT(begin, first);
  EXPECT_LT(last, end);
  // The display's own text may hold carriage returns, as the save and open test allows for; the
  // view must not show them.
  EXPECT_EQ(events.find('\r'), std::string::npos);
  // The data pane starts with the banner and an empty line.
  ASSERT_EQ(data.substr(0, 1), "[");
  // Offset 0 is the bracket and offsets 1 to 8 are left unchecked, the width of a time such as
  // 12:00:00, which differs on each run. The fixed part therefore starts at offset 9 with the
  // closing bracket.
  EXPECT_EQ(data.substr(9), std::string("]>>[Kestrel ") + KESTREL_PROJECT_VERSION + "] HF ALE station controller\n\n")
      << data;

  // A print is added in front of what is shown, once, by the refresh timer.
  Display_Print("newest line\n");
  // rfind with position 0 tries only the very start, so this asks whether the pane begins with the
  // text. The same idiom is used throughout these tests.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return Events(frame).rfind("newest line\n", 0) == 0; }));
  // Comparing the whole pane shows that the line was added exactly once and that the older text
  // was not changed.
  EXPECT_EQ(Events(frame), "newest line\n" + events);
}

// Lets the sound card be opened as well, so that its failure happens during the start. The names
// must match those the engine passes to the hook; a step that matches neither is skipped.
bool PromptAndSoundCard(const char *step) {
  return std::strcmp(step, "Engine_PromptOwnAddress") == 0 || std::strcmp(step, "Audio_OpenSoundCard") == 0;
}

// A first start without a working sound card: the prompt comes alone, the
// warnings of both directions after it, in one box.
// The first-run prompt takes an address under the console's rule: one the
// console could not call is refused with the rule, and the prompt stays.
TEST_F(Station, FirstRunPromptFollowsTheAddressRule) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  std::vector<std::string> boxes;
  driver.OnDialog(IDD_OWN_ADDRESS, [&](fw::Dialog &d) {
    // The hyphen and the exclamation mark are outside the characters the rule lists, so this must
    // be refused while K1AB passes.
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "k1-ab!");
    TestDriver::PressOk(d);
    EXPECT_TRUE(d.isVisible());
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1AB");
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(App_InitInstance(&frame, &port, 0, nullptr));
  // Stops here if no box came, since the next line indexes the first one.
  ASSERT_FALSE(driver.Boxes().empty());
  EXPECT_EQ(driver.Boxes()[0].text, "AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?");
  EXPECT_NE(Db_FindOwnAddress("K1AB"), nullptr);
  EXPECT_EQ(Db_FindOwnAddress("k1-ab!"), nullptr);
  // Looked up in capitals too, so that an address folded to upper case and then stored would also
  // be noticed.
  EXPECT_EQ(Db_FindOwnAddress("K1-AB!"), nullptr);
}

// Both directions fail while the first-run prompt is still open. The warnings have to be held back
// until it closes and then be joined, input line first.
TEST_F(Station, StartUpWarningsWaitForThePromptAndComeAsOneBox) {
  Engine_SetStepHook(PromptAndSoundCard);
  // The configured card and then the default one, for each direction.
  AudioSim_FailNextOpen(true, AUDIO_ERR_ALLOCATED, 2);
  // The flag picks the direction: true leads to the Input line of the box checked below, false to
  // the Output line. The count of 2 covers both cards tried, so neither direction falls back to a
  // working one.
  AudioSim_FailNextOpen(false, AUDIO_ERR_NODRIVER, 2);
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  // A count that cannot come up here, so the check for 0 also fails if the handler never ran.
  size_t boxesWhilePrompting = 99;
  driver.OnDialog(IDD_OWN_ADDRESS, [&](fw::Dialog &d) {
    // Whatever was handed over to the GUI thread would show now.
    TestDriver::PumpUntil([] { return false; }, 300);
    // Taken before OK is pressed, while App_InitInstance has not yet returned.
    boxesWhilePrompting = driver.Boxes().size();
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1ABC");
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(App_InitInstance(&frame, &port, 0, nullptr));
  EXPECT_EQ(boxesWhilePrompting, 0u);
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return !driver.Boxes().empty(); }));
  // The wait above ends with the first box. Pumping on with a condition that is never met gives a
  // second box time to appear before the count is checked.
  TestDriver::PumpUntil([] { return false; }, 300);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Unable to Open Soundcard Input ALLOCATED\nUnable to Open Soundcard Output NODRIVER");
  EXPECT_EQ(driver.Boxes()[0].icon, fw::BOX_WARNING);
  // After the start-up a warning is shown as it comes.
  Notify_WarningBox("Serial Port 3 NOT Available for GPS");
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return driver.Boxes().size() == 2; }));
}

// Two thousand prints from another thread must all arrive, once each and in order, however few
// refreshes it takes to show them.
TEST_F(Station, TheRefreshTakesManyPrintsAtMostTenTimesASecond) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  const std::string before = Events(frame);
  // The GUI thread sits in join while this thread prints, so no refresh can run meanwhile.
  // Display_Print must therefore not wait for the GUI thread, or the test would hang.
  std::thread printer([] {
    for (int i = 0; i < 2000; ++i) Display_Print("line %d\n", i);
  });
  printer.join();
  // The last line printed is on top, so once it shows, the 1999 lines before it have been taken
  // over as well.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return Events(frame).rfind("line 1999\n", 0) == 0; }));
  std::string expected;
  for (int i = 1999; i >= 0; --i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(Events(frame), expected + before);
  // Emptied texts (Clear Screen) empty the views.
  Display_TakeTexts(nullptr, nullptr);
  std::string ev, da;
  // Taking the texts leaves the display with none. The views must follow although nothing new was
  // printed.
  Display_TakeTexts(&ev, &da);
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return Events(frame).empty() && Data(frame).empty(); }));
}

// Commands typed in the data bar never empty the event pane, and what a
// command lists reads from the top down, as on the console.
TEST_F(Station, CommandsKeepTheEventPaneAndListTopDown) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  Display_Print("[12:00:00][CHN 01][FAILED  ][W1AW           ]\n");
  Display_Print("[12:00:09][CHN 01][LINKED  ][K2XYZ          ]\n");
  fw::Controls &c = frame.Bar(IDD_DATA_BAR)->Ctl();
  // This box makes the data bar treat the typed line as a command; the three lines sent below
  // depend on it.
  c.SetCheck(IDC_MMI_MODE, 1);
  ChannelRecord channel{};
  // These values come back in the CHANNELS listing: 7000000 Hz with mode 1 has to read "01 7000000
  // Hz USB". Fields not set here stay zero through the braces above.
  channel.rxFrequency = channel.txFrequency = 7000000;
  channel.rxMode = channel.txMode = 1;
  channel.usage = 3;
  channel.scanGroups = 1;
  ASSERT_NE(Db_AddChannel(&channel), nullptr);
  // OWN comes last so that its listing ends up on top. The wait after the loop then covers all
  // three commands.
  for (const char *line : {"OPTIONS", "CHANNELS", "OWN"}) {
    c.SetText(IDC_DATA_TEXT, line);
    frame.DataBar()->OnSendReport();
  }
  // The listing of OWN is on top, above the start-up one.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return Events(frame).rfind("00 K1ABC ", 0) == 0; })) << Events(frame);
  const std::string events = Events(frame);
  // find stops at the first match, which is the newest listing. The OWN listing from the start
  // also holds this text, further down.
  const size_t own00 = events.find("00 K1ABC ");
  const size_t own19 = events.find("19 ...............");
  const size_t header = events.find("ID RX FREQ ");
  const size_t row = events.find("01 7000000  Hz USB");
  const size_t options = events.find("VERSION ");
  const size_t linked = events.find("[LINKED  ][K2XYZ");
  const size_t failed = events.find("[FAILED  ][W1AW");
  ASSERT_NE(own00, std::string::npos) << events;
  ASSERT_NE(header, std::string::npos) << events;
  ASSERT_NE(row, std::string::npos) << events;
  ASSERT_NE(linked, std::string::npos) << events;
  ASSERT_NE(failed, std::string::npos) << events;
  // Newest command on top; each listing in its own order; the call lines below.
  EXPECT_LT(own00, own19);
  // From the top down the pane reads: OWN slots 00 to 19, the CHANNELS header, its row, the
  // OPTIONS text, the K2XYZ line, the W1AW line. Each comparison checks one neighbouring pair of
  // that chain.
  EXPECT_LT(own19, header);
  EXPECT_LT(header, row);
  ASSERT_NE(options, std::string::npos) << events;
  EXPECT_LT(row, options);
  EXPECT_LT(options, linked);
  // The order comes from the order of printing. The times inside the two lines are plain text and
  // play no part.
  EXPECT_LT(linked, failed);
}

namespace {
// Paths handed to RecordOpen, in the order of the calls. It is global because the hook is a plain
// function that cannot capture a test's locals.
std::vector<std::string> g_opened;
// What RecordOpen reports back: 0 for a guide that was shown, -1 for no program to show it.
int g_openResult = 0;
// Takes the place of the system's opener, so no browser starts. The path is noted before the
// result is returned, so failed attempts are counted too.
int RecordOpen(const char *path) {
  g_opened.emplace_back(path);
  return g_openResult;
}
}  // namespace

// Help opens the user guide; without a program to show it, it says where the
// guide is; without a guide, where one comes from.
TEST_F(Station, HelpOpensTheUserGuideOrSaysWhereItIs) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  QtPort_SetShellOpenForTest(RecordOpen);
  g_opened.clear();
  {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before OnHelp looks for it.
    std::ofstream(dir_ + "/aleuserguide.htm") << "<html></html>";
  }
  g_openResult = 0;
  frame.OnHelp();
  ASSERT_EQ(g_opened.size(), 1u);
  // Only the file name is compared, which leaves the form of the path open; the next check makes
  // sure that it leads to a real file.
  EXPECT_EQ(std::filesystem::path(g_opened[0]).filename(), "aleuserguide.htm");
  EXPECT_TRUE(std::filesystem::exists(g_opened[0]));
  // Counted from here on, so boxes from the start-up cannot upset the checks.
  const size_t boxes = driver.Boxes().size();
  g_openResult = -1;
  frame.OnHelp();
  ASSERT_EQ(driver.Boxes().size(), boxes + 1);
  // g_opened[1] is the path of the second, failed attempt. The box must name the very file that
  // was tried.
  EXPECT_EQ(driver.Boxes().back().text, "No program to show the user guide was found. It is " + g_opened[1]);
  std::filesystem::remove(dir_ + "/aleuserguide.htm");
  frame.OnHelp();
  ASSERT_EQ(driver.Boxes().size(), boxes + 2);
  EXPECT_EQ(driver.Boxes().back().text.rfind("No user guide was found", 0), 0u);
  // Still 2: without a guide on disk the opener is not called at all.
  EXPECT_EQ(g_opened.size(), 2u);
  // The fixture does not undo this hook, so it has to be done here.
  QtPort_SetShellOpenForTest(nullptr);
}

// A data transfer shows as a progress bar in the status bar while it runs.
TEST_F(Station, TransferProgressShowsInTheStatusBar) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  ASSERT_NE(frame.TransferBar(), nullptr);
  EXPECT_FALSE(frame.TransferBar()->isVisible());
  // Posted from a worker thread while the GUI thread waits in join, so the post has to be queued;
  // the bar changes only once the loop below runs.
  std::thread poster([] { Status_PostTransferProgress(45, "Sending big.dat to BBB: 45 %, 1200S, about 2 min left"); });
  poster.join();
  // Qt calls a widget visible only while its parents are shown too, so this also relies on the
  // start having shown the frame.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return frame.TransferBar()->isVisible(); }));
  EXPECT_EQ(frame.TransferBar()->value(), 45);
  EXPECT_EQ(frame.TransferBar()->text().toStdString(), "Sending big.dat to BBB: 45 %, 1200S, about 2 min left");
  // A negative percentage ends the display and hides the bar.
  Status_PostTransferProgress(-1, "");
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return !frame.TransferBar()->isVisible(); }));
}

TEST_F(Station, StatusPostsFromAWorkerThreadReachThePanes) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  EXPECT_EQ(frame.PaneCount(), 8);
  // This only stores the two texts. Status_PostUpdate from the thread below is what asks the frame
  // to show them, as panes 1 and 2.
  Display_SetStatusTexts("CHN 01 ALE", "SCANNING   ");
  std::thread poster([] {
    Status_PostUpdate();
    Status_PostModemText("", "MIL-STD-188-110A 2400 BPS");
    Status_PostAleModeText("NORMAL");
    Status_PostRecorderText("RECORDING");
  });
  poster.join();
  // The trailing blanks belong to the text and must arrive in the pane unchanged.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return frame.PaneText(2) == "SCANNING   "; }));
  EXPECT_EQ(frame.PaneText(1), "CHN 01 ALE");
  EXPECT_EQ(frame.PaneText(0).size(), 9u);  // "HH:MM:SS" and a blank: no GPS
  EXPECT_EQ(frame.PaneText(0).back(), ' ');
  EXPECT_EQ(frame.PaneText(5), "CAP");
  // The recorder text was posted last. Once it shows, the modem and mode texts posted before it
  // are expected to be there, so they are checked without another wait.
  ASSERT_TRUE(TestDriver::PumpUntil(
      [&] { return frame.Bar(IDD_TUNE_BAR)->Ctl().Text(IDC_RECORDER_TEXT) == "RECORDING"; }));
  EXPECT_EQ(frame.Bar(IDD_TUNE_BAR)->Ctl().Text(IDC_MODEM_TEXT), "MIL-STD-188-110A 2400 BPS");
  EXPECT_EQ(frame.Bar(IDD_TUNE_BAR)->Ctl().Text(IDC_ALE_MODE_TEXT), "NORMAL");
  EXPECT_EQ(frame.Bar(IDD_TUNE_BAR)->Ctl().Check(IDC_TONES), 1);

  // The data bar follows the link scripts, which run on an engine thread.
  std::thread linkUp([] { Notify_EnableDataBar(false); });
  linkUp.join();
  // The bar changes state only when the GUI thread handles the request, hence the wait after the
  // thread has already ended.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return !frame.Bar(IDD_DATA_BAR)->isEnabled(); }));
  std::thread again([] { Notify_EnableDataBar(true); });
  again.join();
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return frame.Bar(IDD_DATA_BAR)->isEnabled(); }));

  // A warning box from a thread holding the link lock does not wait for
  // anybody; it is shown later on the GUI thread.
  LinkSm_CreateLock();
  std::thread warner([] {
    LinkSm_Lock();
    Notify_WarningBox("Serial Port 3 NOT Available for GPS");
    LinkSm_Unlock();
  });
  // Joining before pumping is the point: if the warning waited for the GUI thread to show its box,
  // neither thread could go on. The box is looked for only afterwards.
  warner.join();
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return !driver.Boxes().empty(); }));
  EXPECT_EQ(driver.Boxes()[0].text, "Serial Port 3 NOT Available for GPS");
  EXPECT_EQ(driver.Boxes()[0].icon, fw::BOX_WARNING);
}

TEST_F(Station, PortControlsThatCannotBeMadeAreReportedInOrder) {
  TestDriver driver;
  // Set before the frame is built, so it applies whenever the frame makes its controls. Returning
  // false makes that control fail; indexes 1 and 4 lead to the two boxes below, in that order.
  CMainFrame::SetPortControlCreateForTest([](int i) { return i != 1 && i != 4; });
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // The hook is static and would otherwise make controls fail in later tests too.
  CMainFrame::SetPortControlCreateForTest(nullptr);
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[0].text, "Cannot Create PTT Object");
  EXPECT_EQ(driver.Boxes()[1].text, "Cannot Create Radio Emulation Control Object");
  // Start-up went on.
  EXPECT_NE(Events(frame).find("][End of current OWN Address Book listing]"), std::string::npos);
}

// One press of the Resources button: the state before it, the release options, the line that must
// be printed, and the state after it.
struct ResourcesCase {
  int held, sound, altPtt;
  const char *line;  // printed line, empty for none
  int heldAfter, twaAfter;
};

// The rows run as a chain on one station, each starting from the held state the row before left
// behind: 1, 1, 0, 1, 0 and finally 1. Reordering or dropping a row breaks the next one. On
// release the TWA goes from 300 to 0, and on reclaim it comes back as 300.
TEST_F(Station, ResourcesTable) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  const ResourcesCase cases[] = {
      {1, 0, 0, "[OPTIONS: NO Kestrel RESOURCES SELECTED TO RELEASE]\n", 1, 300},
      {1, 0, 1, "[OPTIONS: Kestrel RESOURCES RELEASED]\n", 0, 0},
      {0, 0, 1, "[OPTIONS: Kestrel RESOURCES RECLAIMED]\n", 1, 300},
      {1, 1, 0, "[OPTIONS: Kestrel RESOURCES RELEASED]\n", 0, 0},
      {0, 1, 0, "[OPTIONS: Kestrel RESOURCES RECLAIMED]\n", 1, 300},
  };
  ConfigRecord *c = Db_GetConfig();
  c->twaSeconds = 300;
  // Keeps the radio option out of play, so that only the two options in the table decide whether
  // there is anything to release.
  c->releaseRadio1 = 0;
  for (const ResourcesCase &k : cases) {
    SCOPED_TRACE(k.line);
    // Checks the link in the chain: a wrong state left by the row before ends the test here and
    // does not confuse the rows after it.
    ASSERT_EQ(c->resourcesHeld, k.held);
    c->releaseSoundDevice = k.sound;
    c->releaseAltPtt = k.altPtt;
    Display_TakeTexts(nullptr, nullptr);
    std::string drop;
    // Empties the event text, so that the line looked for can only come from this click.
    Display_TakeTexts(&drop, nullptr);
    frame.Bar(IDD_TUNE_BAR)->Ctl().Click(IDC_RESOURCES);
    // Read from the display and not from the view, so no refresh has to happen first.
    const std::string text = Display_GetEventText();
    EXPECT_NE(text.find(k.line), std::string::npos) << text;
    EXPECT_EQ(c->resourcesHeld, k.heldAfter);
    EXPECT_EQ(c->twaSeconds, k.twaAfter);
  }
  // Released, then every option cleared: reclaiming still restores the TWA
  // and prints nothing.
  c->releaseSoundDevice = 0;
  c->releaseAltPtt = 1;
  frame.OnResources();
  ASSERT_EQ(c->resourcesHeld, 0);
  // The option is cleared only after the release. Reclaiming must go by the held state and not by
  // the options, or the station would stay released with a TWA of 0.
  c->releaseAltPtt = 0;
  std::string drop;
  Display_TakeTexts(&drop, nullptr);
  frame.OnResources();
  EXPECT_EQ(c->resourcesHeld, 1);
  EXPECT_EQ(c->twaSeconds, 300);
  // The text was emptied just before the reclaim, so a match here could only come from it.
  EXPECT_EQ(Display_GetEventText().find("RECLAIMED"), std::string::npos) << Display_GetEventText();
}

// The inner block ends the frame, port and driver before the database is loaded again, as a real
// restart would.
TEST_F(Station, ShutdownRunsInOrderAndSavesTheHeldStateAndTwa) {
  {
    TestDriver driver;
    CMainFrame frame;
    QtPort port(&frame);
    Start(&frame, &port, &driver);
    ConfigRecord *c = Db_GetConfig();
    // Set before the release, which clears the TWA in memory. Finding 240 in the file later shows
    // that the value from before the release was saved.
    c->twaSeconds = 240;
    c->releaseAltPtt = 1;
    frame.OnResources();  // released while the station closes
    ASSERT_EQ(c->resourcesHeld, 0);
    // Cleared right before the hook goes in, so the list holds this shutdown and nothing else.
    g_steps.clear();
    App_SetShutdownHookForTest(RecordStep);
    App_StopStation();
    EXPECT_EQ(c->resourcesHeld, 0);  // memory is left as it was
  }
  const std::vector<std::string> expected = {"SHUTDOWN.DAT", "Radio_Close", "Wait",        "Engine_Stop",
                                             "Audio_CloseSoundCard", "Mixer_Close", "Timer_StopTick", "DlpHost_Shutdown",
                                             "Db_Save",
                                             "Logs"};
  // The whole list is compared, so a step that is missing, added or moved fails the test. The
  // engine, sound card and timer are stopped before the database is saved.
  EXPECT_EQ(g_steps, expected);
  // ALE.DAT was written; the next start holds its resources with the TWA.
  ASSERT_TRUE(std::filesystem::exists("ALE.DAT"));
  // Forgets the database in memory, so that what Db_Open brings back can only come from ALE.DAT.
  Db_ResetForTest();
  Db_Open();
  EXPECT_EQ(Db_IsFirstRun(), 0);
  // In memory the flag was 0 at shutdown. The saved copy must say 1, or the next start would come
  // up released.
  EXPECT_EQ(Db_GetConfig()->resourcesHeld, 1);
  EXPECT_EQ(Db_GetConfig()->twaSeconds, 240);
  ASSERT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
}

TEST_F(Station, ManualSoundWhileSoundingOnlyPrintsTheError) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  LinkSm_ResetForTest();
  LinkSm_CreateLock();
  // Puts the link state machine into a sounding without pressing anything, so the click below
  // meets one in progress.
  LinkSm_BeginSounding(LS_THIS_WAS_SOUND_IN_PROGRESS);
  std::string drop;
  Display_TakeTexts(&drop, nullptr);
  frame.Bar(IDD_TUNE_BAR)->Ctl().Click(IDC_MAN_SOUND);
  EXPECT_NE(Display_GetEventText().find("][ERROR: CAN NOT START MANUAL SOUNDING WHILE SOUNDING]\n"),
            std::string::npos);
  // The fixture does not reset the link state, so without this the next test would begin in the
  // middle of a sounding.
  LinkSm_ResetForTest();
}

// With "No Sound" chosen the button would start nothing: it says so.
TEST_F(Station, ManualSoundWithNoSoundingKindSaysSo) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // 0 is the "No Sound" choice that the expected message names.
  Db_GetConfig()->soundingMode = 0;
  std::string drop;
  Display_TakeTexts(&drop, nullptr);
  frame.Bar(IDD_TUNE_BAR)->Ctl().Click(IDC_MAN_SOUND);
  EXPECT_NE(Display_GetEventText().find("][ERROR: NO SOUNDING KIND CHOSEN: TWS, TIS OR REPORT (NOW NO SOUND)]\n"),
            std::string::npos)
      << Display_GetEventText();
}

TEST_F(Station, EventMenuChecksTheSoundingKindAndCopies) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // Mode 2 is "This Is Sounding", the entry that must be checked when the menu opens; choosing
  // "Report Sounding" below turns it into 3.
  Db_GetConfig()->soundingMode = 2;
  std::vector<std::pair<std::string, bool>> items;
  QPoint at;
  // The hook is handed the finished menu and its position, so the test can read and trigger
  // entries without a popup waiting for a click.
  fw::TextView::SetMenuHook([&](QMenu *menu, QPoint pos) {
    at = pos;
    // The texts and check marks are gathered before an entry is triggered, because triggering
    // changes the sounding mode they reflect. Only entries of submenus are gathered.
    for (QAction *a : menu->actions()) {
      if (a->menu()) {
        for (QAction *s : a->menu()->actions()) items.emplace_back(s->text().toStdString(), s->isChecked());
      }
    }
    // Choose Report Sounding.
    for (QAction *a : menu->actions())
      if (a->menu())
        for (QAction *s : a->menu()->actions())
          if (s->text() == "Report Sounding") s->trigger();
  });
  // A menu asked for by key has no mouse position, here given as -1, -1. The view must then choose
  // a place itself, checked below as 5, 5 from its corner.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
  // sendEvent delivers directly, so the hook has run when it returns and the locals it captured by
  // reference are still alive.
  QApplication::sendEvent(frame.EventView(), &key);
  fw::TextView::SetMenuHook(nullptr);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"No Sounding", false}, {"This Was Sounding", false}, {"This Is Sounding", true}, {"Report Sounding", false}};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(Db_GetConfig()->soundingMode, 3);
  EXPECT_EQ(at, frame.EventView()->mapToGlobal(QPoint(5, 5)));

  // Copy of a selection, and of none (the clipboard gets an empty text).
  QTextCursor cursor(frame.EventView()->document());
  // Moving to the end of the line with the anchor kept selects the top line without its line
  // break. The blank at its front is part of the text and is expected in the clipboard.
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  frame.EventView()->setTextCursor(cursor);
  ASSERT_TRUE(frame.EventView()->Commands().Run(ID_POPUP_COPY));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), " FILE NOT FOUND CONFIG.DAT");
  // Copy in the view itself empties the clipboard when nothing is selected, unlike the frame's
  // Edit Copy, which leaves it alone.
  frame.GetDataView()->Commands().Run(ID_POPUP_COPY);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "");
}

TEST_F(Station, AboutBoxShowsTheVersionText) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // Filled inside the handler, since the dialog can be asked only while it is open; Run returns
  // after it has closed.
  std::string text, caption;
  driver.OnDialog(IDD_ABOUTBOX, [&](fw::Dialog &d) {
    caption = d.windowTitle().toStdString();
    text = TestDriver::Text(d, IDC_ABOUT_TEXT);
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(frame.Commands().Run(ID_APP_ABOUT));
  EXPECT_EQ(caption, "About Kestrel");
  EXPECT_EQ(text,
            std::string("Kestrel Version ") + KESTREL_PROJECT_VERSION +
                "\nMIL-STD-188-141A H.F Link Establishment Controller\nMIL-STD-188-110A Serial "
                "tone modem\nFED-STD-1052 Appendix B  Data Link Controller");
  // No handler is left over, so the dialog really opened and the texts above came from it.
  EXPECT_EQ(driver.Pending(), 0u);
}
TEST_F(Station, AMinimizedWindowShowsTheStatusInItsTitle) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // The title of the minimized window is put together from these two texts and the RX state. "CHN
  // 07 USB" loses its first four characters and becomes "07 USB"; "SCANNING   " keeps its three
  // blanks, so with the separating blank four stand before RX.
  Display_SetStatusTexts("CHN 07 USB", "SCANNING   ");
  Display_ShowRx();
  frame.showMinimized();
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return frame.isMinimized(); }));
  // Called directly, so the title is right at once and the test need not wait for a timer.
  frame.OnRefreshStatus();
  EXPECT_EQ(frame.windowTitle().toStdString(), "07 USB SCANNING    RX");
  frame.showNormal();
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return !frame.isMinimized(); }));
  frame.OnRefreshStatus();
  EXPECT_EQ(frame.windowTitle().toStdString(), "Kestrel - MIL-STD 188-141B & MIL-STD 188-110B Controller");
  EXPECT_EQ(frame.PaneText(1), "CHN 07 USB");
}

TEST_F(Station, EditCopyOfTheFrameTakesTheViewsWithASelection) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // A known text to start from, so that an untouched clipboard can be told from an emptied one.
  QApplication::clipboard()->setText("before");
  frame.Commands().Run(ID_EDIT_COPY);  // nothing selected: clipboard untouched
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
  QTextCursor cursor(frame.GetDataView()->document());
  cursor.movePosition(QTextCursor::Start);
  // Selects just the first character, the bracket that opens the banner.
  cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 1);
  frame.GetDataView()->setTextCursor(cursor);
  frame.Commands().Run(ID_EDIT_COPY);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "[");
}

TEST_F(Station, SaveAndOpenKeepTheEventTextInAFile) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  const std::string shown = Display_GetEventText();
  const std::string path = dir_ + "/events.doc";
  // One answer serves both file dialogs below: the save writes to this path and the open reads
  // from it.
  driver.AnswerFiles(path);
  ASSERT_TRUE(frame.Commands().Run(ID_FILE_SAVE));
  ASSERT_TRUE(std::filesystem::exists(path));
  // Changes the text after the save, so that opening has to replace it; an open that did nothing
  // or only added text would fail the next comparison.
  Display_Print("later line\n");
  ASSERT_TRUE(frame.Commands().Run(ID_FILE_OPEN));
  EXPECT_EQ(Display_GetEventText(), shown);
  // The view shows the loaded text whole.
  std::string viewed = shown;
  // The stored text may hold carriage returns that the view does not show, so they are taken out
  // before the two are compared.
  viewed.erase(std::remove(viewed.begin(), viewed.end(), '\r'), viewed.end());
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return Events(frame) == viewed; })) << Events(frame);
  // A file that cannot be read is reported and changes nothing.
  driver.AnswerFiles(dir_ + "/missing.doc");
  frame.Commands().Run(ID_FILE_OPEN);
  // Exactly one box also shows that the successful save and open reported nothing.
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Failed to open document.");
  EXPECT_EQ(Display_GetEventText(), shown);
}
TEST_F(Station, DialogsOpenByTheirIds) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  driver.OnDialog(IDD_OWN_ADDRESS, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "W2XYZ");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_OWN_ADDRESS), fw::IDOK);
  EXPECT_NE(Db_FindOwnAddress("W2XYZ"), nullptr);
  driver.OnDialog(IDD_ABOUTBOX, [](fw::Dialog &d) { TestDriver::PressEscape(d); });
  EXPECT_EQ(driver.Open(IDD_ABOUTBOX), fw::IDCANCEL);
  // An id without a dialog gives 0, which differs from the results of OK and Cancel above.
  EXPECT_EQ(driver.Open(9999), 0);
  // The prompt's field takes at most 15 characters.
  driver.OnDialog(IDD_OWN_ADDRESS, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_OWN_ADDRESS, "ABCDEFGHIJKLMNOPQ");
    // Seventeen letters go in, A to Q, and the first fifteen, A to O, remain. The address stored
    // by OK is the shortened one.
    EXPECT_EQ(TestDriver::Text(d, IDC_OWN_ADDRESS), "ABCDEFGHIJKLMNO");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_OWN_ADDRESS), fw::IDOK);
  EXPECT_NE(Db_FindOwnAddress("ABCDEFGHIJKLMNO"), nullptr);
  EXPECT_TRUE(driver.Unexpected().empty());
}
}  // namespace

namespace {
// The situation ScriptedInputs reports. Tests assign it before they update or run commands.
CommandInputs g_inputs;
// Reads the global afresh on each call, so a test installs it once and then changes the situation
// by assignment.
CommandInputs ScriptedInputs() { return g_inputs; }

// Walks a menu and its submenus and files each command under its id. Entries without an id, such
// as separators, are left out, and an id met twice keeps the later entry.
void CollectMenu(QMenu *menu, std::map<int, QAction *> *out, fw::CommandRouter &router) {
  // Has to come before the entries are read: it brings their enabled and checked states up to date
  // for the current inputs, and the recursion does the same for each submenu.
  router.UpdateMenu(menu);
  for (QAction *a : menu->actions()) {
    if (a->menu() != nullptr) CollectMenu(a->menu(), out, router);
    else if (fw::ActionId(a) != 0) (*out)[fw::ActionId(a)] = a;
  }
}
}  // namespace

// The menus and the toolbar read the command table; a command whose dialog
// is not in the program yet has no handler and stays disabled.
TEST_F(Station, MenusAndToolbarFollowTheCommandRules) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  Command_SetInputSourceForTest(ScriptedInputs);

  std::vector<std::string> titles;
  for (QAction *a : frame.menuBar()->actions()) titles.push_back(a->text().toStdString());
  const std::vector<std::string> wantTitles = {"File", "Edit",  "Configuration", "Tools", "Channels", "Addresses", "Scan",
                                               "Call", "Data", "AQC",           "Clear", "QRG Files", "Help"};
  EXPECT_EQ(titles, wantTitles);

  // Situations: A held and scanning; C held, linked in 2G; D held, linked in
  // AQC-ALE mode with a word arriving; E released and scanning, map file on.
  CommandInputs a, c, d, e;
  // Fields not named keep their defaults. That is how the last situation, which never sets held,
  // stands for released resources.
  a.held = true, a.linkState = 2, a.scanning = true;
  c.held = true, c.linkState = 11;
  d.held = true, d.linkState = 11, d.aqcMode = true, d.aqcEnabled = true, d.wordSync = true;
  e.linkState = 2, e.scanning = true, e.googleEarth = true;
  const CommandInputs situations[] = {a, c, d, e};

  // Position s in the string belongs to situation s: E is enabled, a dash is disabled. For example
  // "E--E" for 32813 means enabled only in the two scanning situations, and "-EEE" for 32812 means
  // disabled only when held and scanning.
  const struct {
    int id;
    const char *enabled;  // A C D E
  } menu[] = {{57665, "EEEE"}, {57634, "EEEE"}, {57635, "----"}, {57637, "----"}, {57643, "EEEE"},
              {32866, "EEEE"}, {32901, "EEEE"}, {32926, "EEEE"}, {32812, "-EEE"}, {32813, "E--E"},
              {32847, "----"}, {32849, "-EE-"}, {32815, "EEEE"}, {32814, "EEEE"}, {32819, "EEEE"},
              {57664, "EEEE"}, {57670, "EEEE"},
              // the channel dialogs
              {32796, "EEEE"}, {32772, "EEEE"}, {32773, "EEEE"}, {32907, "EEEE"}, {32809, "EEEE"},
              {32823, "EEEE"}, {32894, "EEEE"},
              // the address-book and information dialogs
              {32798, "EEEE"}, {32799, "EEEE"}, {32797, "EEEE"}, {32801, "EEEE"}, {32802, "EEEE"},
              {32800, "EEEE"}, {32804, "EEEE"}, {32805, "EEEE"}, {32803, "EEEE"}, {32807, "EEEE"},
              {32808, "EEEE"}, {32806, "EEEE"}, {32825, "EEEE"}, {32834, "EEEE"}, {32821, "EEEE"},
              // the AQC dialogs: linked in AQC-ALE mode only
              {32897, "--E-"}, {32898, "--E-"}, {32899, "--E-"}, {32905, "--E-"}, {32902, "--E-"},
              {32903, "--E-"}, {32904, "--E-"},
              // the configuration dialogs
              {32810, "EEEE"}, {32867, "EEEE"}, {32863, "EEEE"}, {32896, "EEEE"}, {32855, "EEEE"},
              {32822, "EEEE"}, {32860, "EEEE"}, {32857, "EEEE"}, {32859, "EEEE"}, {32913, "EEEE"},
              {32836, "EEEE"}, {32862, "----"}, {32845, "EEEE"},
              // dialogs still to come
              {32779, "E--E"}, {32786, "-EE-"}, {32895, "--E-"}, {32910, "----"}},
    tools[] = {{32835, "EEEE"}, {32833, "EEEE"}, {32828, "EEEE"}, {32850, "-EE-"}, {32813, "E--E"},
               {32849, "-EE-"}, {32812, "-EEE"}, {139, "E--E"},   {166, "-E--"},   {156, "-EE-"},
               {32815, "EEEE"}, {32853, "EEEE"}, {32866, "EEEE"}, {32900, "----"}};

  // The bound of 4 has to agree with the number of situations and with the length of each string
  // in the tables.
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE("situation " + std::to_string(s));
    g_inputs = situations[s];
    std::map<int, QAction *> items;
    for (QAction *top : frame.menuBar()->actions()) CollectMenu(top->menu(), &items, frame.Commands());
    EXPECT_EQ(items.size(), 78u);  // the items of the thirteen menus
    for (const auto &m : menu) {
      // Checked before the lookup, because operator[] on a missing id would insert a null pointer
      // that the next line would follow.
      ASSERT_TRUE(items.count(m.id)) << m.id;
      EXPECT_EQ(items[m.id]->isEnabled(), m.enabled[s] == 'E') << "menu " << m.id;
    }
    EXPECT_TRUE(items[32926]->isCheckable());
    // Only the last situation, index 3, has the map file switched on.
    EXPECT_EQ(items[32926]->isChecked(), s == 3);
    EXPECT_FALSE(items[32812]->isCheckable());

    // The toolbar buttons are updated separately from the menus, so this is needed before their
    // states are read.
    frame.UpdateCommandUi();
    // The toolbar is found by its Qt object name, which is its numeric id written as text.
    QToolBar *bar = frame.findChild<QToolBar *>(QString::number(ID_TOOL_BAR));
    ASSERT_NE(bar, nullptr);
    std::vector<QAction *> buttons;
    for (QAction *b : bar->actions())
      if (!b->isSeparator()) buttons.push_back(b);
    // Must hold before the loop, which uses the same index for the buttons and the table.
    ASSERT_EQ(buttons.size(), sizeof tools / sizeof tools[0]);
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(fw::ActionId(buttons[i]), tools[i].id) << i;
      EXPECT_EQ(buttons[i]->isEnabled(), tools[i].enabled[s] == 'E') << "button " << tools[i].id;
    }
    // Counted without separators, button 4 is command 32813 and button 6 is 32812, as in the
    // table.
    EXPECT_EQ(buttons[4]->toolTip().toStdString(), "Pause Scan");
    EXPECT_EQ(buttons[6]->toolTip().toStdString(), "Resume Scan");
  }
  Command_SetInputSourceForTest(nullptr);
}

// Under UK English the window's scan buttons carry the UK tips.
TEST_F(Station, ScanButtonTipsFollowAUkEnglishSystem) {
  // A default-built QLocale takes on the current default, which is put back at the end so that
  // later tests see the usual tips.
  const QLocale before;
  // Set before the frame is built. The inner block then destroys the frame before the old locale
  // returns.
  QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
  {
    TestDriver driver;
    CMainFrame frame;
    QtPort port(&frame);
    Start(&frame, &port, &driver);
    QToolBar *bar = frame.findChild<QToolBar *>(QString::number(ID_TOOL_BAR));
    ASSERT_NE(bar, nullptr);
    std::vector<QAction *> buttons;
    for (QAction *b : bar->actions())
      if (!b->isSeparator()) buttons.push_back(b);
    ASSERT_GE(buttons.size(), 7u);
    EXPECT_EQ(buttons[4]->toolTip().toStdString(), "Stop");
    EXPECT_EQ(buttons[6]->toolTip().toStdString(), "Start");
    EXPECT_EQ(buttons[3]->toolTip().toStdString(), "Step Back a Channel");
  }
  QLocale::setDefault(before);
}

// Each call, clear and message command opens its dialog (Cancel: nothing
// is sent).
TEST_F(Station, CallClearAndMessageCommandsOpenTheirDialogs) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  // The record and the scripted inputs both say held, so a command sees the same thing whichever
  // of them it consults.
  Db_GetConfig()->resourcesHeld = 1;
  Command_SetInputSourceForTest(ScriptedInputs);
  // Some dialogs are reached by two commands, for example 139 by 32779 and by 139, the latter a
  // toolbar button. The third number is the link state the command needs: 2 for scanning, 11 for
  // linked.
  const struct {
    int command, dialog, linkState;
  } rows[] = {{32779, 139, 2}, {139, 139, 2},   {32780, 161, 2}, {32781, 157, 2}, {32782, 154, 2},
              {32783, 171, 2}, {32784, 155, 2}, {32785, 172, 2}, {32786, 156, 11}, {156, 156, 11},
              {32787, 164, 11}, {32788, 159, 11}, {32789, 165, 11}, {32820, 166, 11}, {166, 166, 11},
              {32817, 175, 2}, {32818, 176, 11}, {32895, 225, 11}};
  std::vector<int> want;
  for (const auto &r : rows) {
    // Starts from the defaults for each row, so nothing carries over from the row before.
    g_inputs = CommandInputs{};
    g_inputs.held = true;
    g_inputs.linkState = r.linkState;
    g_inputs.aqcMode = r.dialog == 225;  // the dictionary AMD needs an AQC-ALE link
    driver.OnDialog(r.dialog, [](fw::Dialog &d) { TestDriver::PressCancel(d); });
    // True alone does not prove that a dialog came: in the test with released resources, Run
    // returns true for a command that does nothing. The comparison of Opened after the loop is the
    // proof.
    EXPECT_TRUE(frame.Commands().Run(r.command)) << r.command;
    want.push_back(r.dialog);
  }
  // The first dialog opened was the prompt of the start, so it belongs in front of the table's
  // dialogs.
  want.insert(want.begin(), IDD_OWN_ADDRESS);
  EXPECT_EQ(driver.Opened(), want);
  EXPECT_TRUE(driver.Unexpected().empty());
  Command_SetInputSourceForTest(nullptr);
}

// Each Channels, Addresses, AMD list and AQC command opens its dialog
// (Cancel: nothing changes).
TEST_F(Station, ChannelAddressAndAqcCommandsOpenTheirDialogs) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  Db_GetConfig()->resourcesHeld = 1;
  Command_SetInputSourceForTest(ScriptedInputs);
  // An id such as 0x10000 + 179, which is 65715, differs from plain 179, so the driver can tell
  // the dialogs of 32907 and 32809 apart.
  const struct {
    int command, dialog;
    bool aqc;
  } rows[] = {{32796, 147, false},         {32772, 168, false},         {32773, 169, false},
              {32907, 0x10000 + 179, false}, {32809, 179, false},       {32823, 183, false},
              {32894, 221, false},         {32798, 146, false},         {32799, 160, false},
              {32797, 149, false},         {32801, 145, false},         {32802, 162, false},
              {32800, 150, false},         {32804, 184, false},         {32805, 245, false},
              {32803, 187, false},         {32807, 144, false},         {32808, 0x10000 + 245, false},
              {32806, 180, false},         {32825, 188, false},         {32834, 189, false},
              {32821, 181, false},         {32897, 228, true},          {32898, 229, true},
              {32899, 230, true},          {32905, 231, true},          {32902, 233, true},
              {32903, 234, true},          {32904, 235, true}};
  std::vector<int> want = {IDD_OWN_ADDRESS};
  for (const auto &r : rows) {
    g_inputs = CommandInputs{};
    g_inputs.held = true;
    // The AQC rows need a link, state 11, together with the AQC mode set on the next line; the
    // others run while scanning.
    g_inputs.linkState = r.aqc ? 11 : 2;
    g_inputs.aqcMode = r.aqc;
    driver.OnDialog(r.dialog, [](fw::Dialog &d) { TestDriver::PressCancel(d); });
    EXPECT_TRUE(frame.Commands().Run(r.command)) << r.command;
    want.push_back(r.dialog);
  }
  EXPECT_EQ(driver.Opened(), want);
  EXPECT_TRUE(driver.Unexpected().empty());
  Command_SetInputSourceForTest(nullptr);
}

// Select Active Group: after the dialog closes the tuning bar shows the
// label of the group chosen.
TEST_F(Station, SelectActiveGroupShowsTheNewGroupLabelInTheTuningBar) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  ConfigRecord *cfg = Db_GetConfig();
  // Clears the whole label first so that nothing of an old, longer one remains behind the new
  // text.
  std::memset(cfg->groupLabels[3], 0, kDbGroupLabelSize);
  std::strcpy(cfg->groupLabels[3], "FOURTH GROUP");
  driver.OnDialog(221, [](fw::Dialog &d) {
    // The group buttons have consecutive ids from 1344. Adding 3 gives 1347, the fourth button,
    // whose group has index 3.
    TestDriver::Click(d, 1344 + 3);
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(frame.Commands().Run(ID_ACTIVE_GROUP));
  EXPECT_EQ(cfg->currentScanGroup, 3);
  // Read without pumping, so the label must already be in the bar when the command returns.
  EXPECT_EQ(frame.Bar(IDD_TUNE_BAR)->Ctl().Text(IDC_GROUP_LABEL), "FOURTH GROUP");
  EXPECT_TRUE(driver.Unexpected().empty());
}

// Released: Start Scan shows enabled but does nothing; Google Earth, which
// needs nothing held, still toggles.
TEST_F(Station, HeldCommandsDoNothingWhileTheResourcesAreReleased) {
  // No scripted inputs here: the commands judge by the station's real record, which the lines
  // below set up.
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  ConfigRecord *cfg = Db_GetConfig();
  cfg->resourcesHeld = 0;
  cfg->scanningActive = 0;
  cfg->forceModeUpdate = 0;
  cfg->googleEarthEnabled = 0;
  std::string drop;
  Display_TakeTexts(&drop, nullptr);
  EXPECT_TRUE(frame.Commands().IsEnabled(32812));
  // Run reports true although nothing happens. That nothing happened shows in the two checks after
  // it: no mode update was requested and nothing was printed.
  EXPECT_TRUE(frame.Commands().Run(32812));
  EXPECT_EQ(cfg->forceModeUpdate, 0);
  EXPECT_EQ(Display_GetEventText(), "");
  EXPECT_TRUE(frame.Commands().Run(32926));
  EXPECT_EQ(cfg->googleEarthEnabled, 1);
  EXPECT_EQ(frame.Commands().IsChecked(32926), 1);
  // The second run switches it off again, showing a toggle and not a one-way switch.
  EXPECT_TRUE(frame.Commands().Run(32926));
  EXPECT_EQ(cfg->googleEarthEnabled, 0);
  // Stop Scan is disabled while not scanning.
  EXPECT_FALSE(frame.Commands().Run(32813));
}

// Cancelling the Load QRG dialog runs nothing; OK runs the chosen file.
TEST_F(Station, LoadQrgRunsTheChosenFileOnlyOnOk) {
  TestDriver driver;
  CMainFrame frame;
  QtPort port(&frame);
  Start(&frame, &port, &driver);
  const std::string file = dir_ + "/ui_test.qrg";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // A word that is no command; seeing it in the event text later shows that the file's lines were
  // processed.
  fputs("NOSUCHWORD\n", f);
  fclose(f);
  std::string shown;
  // Stands in for the file dialog. The path carries the proposed pattern in and the chosen file
  // out, and returning false means Cancel.
  fw::SetFileHook([&](bool open, const std::string &title, std::string *path) {
    EXPECT_TRUE(open);
    shown = *path;
    (void)title;
    return false;
  });
  // Cancelling still counts as a command that ran, so the result is true in both cases.
  ASSERT_TRUE(frame.Commands().Run(32814));
  EXPECT_EQ(shown, "*.qrg");
  std::string drop;
  Display_TakeTexts(&drop, nullptr);
  EXPECT_EQ(Display_GetEventText(), "");
  fw::SetFileHook([&](bool, const std::string &, std::string *path) {
    *path = file;
    return true;
  });
  ASSERT_TRUE(frame.Commands().Run(32814));
  // Removed before the test ends, since the hook holds references to locals of this function.
  fw::SetFileHook(nullptr);
  EXPECT_NE(Display_GetEventText().find("NOSUCHWORD"), std::string::npos) << Display_GetEventText();
}
#endif
