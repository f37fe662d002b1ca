#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPushButton>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../ale/fresh_engine.h"
#include "ale/frame/ale_frame.h"
#include "ale/link/link_sm.h"
#include "ale/session/session.h"
#include "ale/word/word_decoder.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "datalink/payload.h"
#include "platform/folders.h"
#include "ui/frame/data_bar.h"
#include "ui/frame/frame_resources.h"
#include "ui/frame/main_frame_window.h"
#include "station/api_dispatch.h"
#include "station/mmi/mmi_line.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

namespace {

// Every station call the bar makes, in order, as one line each.
std::vector<std::string> g_calls;
int g_callResult = 1;
int g_sendResult = 0;

std::string Escaped(const std::string &s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

const DataBarCalls kSpies = {
    [] { g_calls.push_back("THIS IS"); },
    [](const char *address, const char *text) {
      g_calls.push_back(std::string("CALL ") + address + "|" + text);
      return g_callResult;
    },
    [](const char *address) { g_calls.push_back(std::string("DATA ADDRESS ") + address); },
    [](PayloadRequest *r) {
      const std::string text(reinterpret_cast<const char *>(r->data));
      g_calls.push_back(std::string("SEND to=") + r->destination + " arq=" + std::to_string(r->arq) +
                        " transport=" + std::to_string(r->transport) + " text=" + Escaped(text));
      return g_sendResult;
    },
    [](int on) { g_calls.push_back("CLEAR AFTER " + std::to_string(on)); },
    [] { g_calls.push_back("RESET MODEM"); },
    [](const char *text, size_t length, MmiLineSource source) {
      g_calls.push_back("MMI " + std::string(text, length) + " from " + std::to_string(source));
      return 1;
    },
    [](int id, unsigned ms) { g_calls.push_back("TIMER " + std::to_string(id) + " " + std::to_string(ms)); },
};

// A bar as the main window makes it, working through these calls (null: the
// station's own).
void MakeBar(const DataBarCalls *calls, std::unique_ptr<fw::DialogBar> *bar, std::unique_ptr<CDataDialogBar> *data) {
  DataBar_SetCallsForTest(calls);
  *bar = std::make_unique<fw::DialogBar>(IDD_DATA_BAR, kDataBar, kDataBarCount, kDataBarWidth, kDataBarHeight, nullptr);
  *data = std::make_unique<CDataDialogBar>(bar->get());
  (*data)->ResetModeButtons();
}

class DataBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_ui_databar_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
    Db_GetConfig()->modemEnable = 1;
    g_calls.clear();
    g_callResult = 1;
    g_sendResult = 0;
    MakeBar(&kSpies, &bar_, &data_);
  }
  void TearDown() override {
    data_.reset();
    bar_.reset();
    DataBar_SetCallsForTest(nullptr);
    Db_ResetForTest();
    Display_ResetForTest();
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  fw::Controls &C() { return bar_->Ctl(); }
  // The data text with every "[HH:MM:SS]" stamp replaced by "[T]".
  static std::string DataLines() {
    return std::regex_replace(Display_GetDataText(), std::regex(R"(\[[0-9]{2}:[0-9]{2}:[0-9]{2}\])"), "[T]");
  }

  std::string before_, dir_;
  std::unique_ptr<fw::DialogBar> bar_;
  std::unique_ptr<CDataDialogBar> data_;
};

struct SendCase {
  const char *what;
  int mode;  // radio button id
  int arq;
  const char *address;
  const char *text;
  int callResult, sendResult;
  std::vector<std::string> calls;
  const char *dataLines;  // data text afterwards, stamps as [T]
  const char *textAfter;  // what the text edit holds afterwards
};

TEST_F(DataBarTest, SendDataTable) {
  const std::vector<SendCase> cases = {
      {"AMD in upper case", IDC_MODE_AMD, 0, "K1ABC", "hello there", 1, 0,
       {"THIS IS", "CALL K1ABC|HELLO THERE", "CLEAR AFTER 0"}, "[T]>>[K1ABC]HELLO THERE\n", ""},
      {"lower-case address", IDC_MODE_AMD, 0, "k1abc", "QSL", 1, 0,
       {"THIS IS", "CALL K1ABC|QSL", "CLEAR AFTER 0"}, "[T]>>[K1ABC]QSL\n", ""},
      {"ARQ has no part in AMD", IDC_MODE_AMD, 1, "K1ABC", "QSL", 1, 0,
       {"THIS IS", "CALL K1ABC|QSL", "CLEAR AFTER 0"}, "[T]>>[K1ABC]QSL\n", ""},
      {"DTM with ARQ", IDC_MODE_DTM, 1, "K1ABC", "Hello there", 1, 0,
       {"THIS IS", "DATA ADDRESS K1ABC", "SEND to=K1ABC arq=1 transport=2 text=Hello there\\n", "CLEAR AFTER 0"},
       "[T]>>[K1ABC]Hello there\n\n", ""},
      {"DBM without ARQ", IDC_MODE_DBM, 0, "W9XYZ", "abc", 1, 0,
       {"THIS IS", "DATA ADDRESS W9XYZ", "SEND to=W9XYZ arq=0 transport=4 text=abc\\n", "CLEAR AFTER 0"},
       "[T]>>[W9XYZ]abc\n\n", ""},
      {"FS1052 with ARQ", IDC_MODE_FS1052, 1, "W9XYZ", "file list", 1, 0,
       {"THIS IS", "DATA ADDRESS W9XYZ", "SEND to=W9XYZ arq=1 transport=5 text=file list\\n", "CLEAR AFTER 0"},
       "[T]>>[W9XYZ]file list\n\n", ""},
      {"empty address", IDC_MODE_AMD, 0, "", "hello", 1, 0, {"THIS IS"}, "", "hello"},
      {"empty AMD text", IDC_MODE_AMD, 0, "K1ABC", "", 1, 0, {"THIS IS"}, "", ""},
      {"empty DTM text", IDC_MODE_DTM, 0, "K1ABC", "", 1, 0, {"THIS IS"}, "", ""},
      {"refused call keeps its text", IDC_MODE_AMD, 0, "K1ABC", "hello", 0, 0,
       {"THIS IS", "CALL K1ABC|HELLO", "CLEAR AFTER 0"}, "", "hello"},
      {"refused message keeps its text", IDC_MODE_DBM, 0, "K1ABC", "hello", 1, -1,
       {"THIS IS", "DATA ADDRESS K1ABC", "SEND to=K1ABC arq=0 transport=4 text=hello\\n", "CLEAR AFTER 0"}, "",
       "hello"},
  };
  for (const SendCase &k : cases) {
    SCOPED_TRACE(k.what);
    Display_ResetForTest();
    g_calls.clear();
    g_callResult = k.callResult;
    g_sendResult = k.sendResult;
    C().Click(k.mode);
    C().SetCheck(IDC_ARQ, k.arq);
    C().SetText(IDC_DATA_ADDRESS, k.address);
    C().SetText(IDC_DATA_TEXT, k.text);
    data_->OnSendData();
    EXPECT_EQ(g_calls, k.calls);
    EXPECT_EQ(DataLines(), k.dataLines);
    EXPECT_EQ(C().Text(IDC_DATA_TEXT), k.textAfter);
    EXPECT_EQ(C().Text(IDC_DATA_ADDRESS), k.address);  // the address stays
  }
}

TEST_F(DataBarTest, TextsLongerThanTheirModeAllowsAreRefusedWhole) {
  fw::TestDriver driver;
  C().SetText(IDC_DATA_ADDRESS, "K1ABC");
  // AMD: 90 characters go, 91 are refused with the standard length text.
  const std::string ninety(90, 'A');
  C().SetText(IDC_DATA_TEXT, ninety);
  data_->OnSendData();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"THIS IS", "CALL K1ABC|" + ninety, "CLEAR AFTER 0"}));
  EXPECT_TRUE(driver.Boxes().empty());
  g_calls.clear();
  C().SetText(IDC_DATA_TEXT, ninety + "B");
  data_->OnSendData();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"THIS IS"}));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Please enter no more than 90 characters.");
  EXPECT_EQ(C().Text(IDC_DATA_TEXT), ninety + "B");
  EXPECT_EQ(DataLines(), "[T]>>[K1ABC]" + ninety + "\n");

  // The same 91 characters go as a DTM message; the edit holds 1023 at most.
  g_calls.clear();
  C().Click(IDC_MODE_DTM);
  data_->OnSendData();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"THIS IS", "DATA ADDRESS K1ABC",
                                               "SEND to=K1ABC arq=0 transport=2 text=" + ninety + "B\\n",
                                               "CLEAR AFTER 0"}));
  C().SetText(IDC_DATA_TEXT, std::string(1100, 'x'));
  EXPECT_EQ(C().Text(IDC_DATA_TEXT), std::string(1023, 'x'));
  g_calls.clear();
  data_->OnSendData();
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[2], "SEND to=K1ABC arq=0 transport=2 text=" + std::string(1023, 'x') + "\\n");

  // The address edit takes 15 characters.
  C().SetText(IDC_DATA_ADDRESS, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(C().Text(IDC_DATA_ADDRESS), "ABCDEFGHIJKLMNO");

  // An MMI line of 91 characters is refused too, and nothing is flushed.
  g_calls.clear();
  C().SetCheck(IDC_MMI_MODE, 1);
  C().SetText(IDC_DATA_TEXT, std::string(91, 'h'));
  data_->OnSendReport();
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[1].text, "Please enter no more than 90 characters.");
}

TEST_F(DataBarTest, OnlyTheFirstLineOfTheTextIsSent) {
  C().SetText(IDC_DATA_ADDRESS, "K1ABC");
  C().SetText(IDC_DATA_TEXT, "first line\nsecond");
  data_->OnSendData();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"THIS IS", "CALL K1ABC|FIRST LINE", "CLEAR AFTER 0"}));
}

TEST_F(DataBarTest, ReportButtonRunsTheLineInMmiModeOrStartsTheReport) {
  // MMI off: the position report 100 ms later, whatever the link does.
  C().SetText(IDC_DATA_TEXT, "LIST");
  data_->OnSendReport();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"TIMER 553 100"}));
  EXPECT_EQ(C().Text(IDC_DATA_TEXT), "LIST");
  // MMI on: the line runs; the event text is left as it is (the command's
  // output goes on top of it).
  g_calls.clear();
  C().Click(IDC_MMI_MODE);
  data_->OnSendReport();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"MMI LIST from 0"}));
  EXPECT_EQ(C().Text(IDC_DATA_TEXT), "");
  // An empty line is still handed over: the interpreter answers it.
  g_calls.clear();
  data_->OnSendReport();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"MMI  from 0"}));
  g_calls.clear();
  data_->OnResetModem();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"RESET MODEM"}));
}

TEST_F(DataBarTest, IdlePassFollowsTheModemOptionAndTheMmiBox) {
  auto *report = qobject_cast<QPushButton *>(C().Get(IDC_SEND_REPORT));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->text(), "SEND GPR");  // until the first idle pass
  data_->OnUpdateCmdUI();
  EXPECT_EQ(report->text(), "SEND RPT");
  EXPECT_TRUE(C().IsEnabled(IDC_MODE_FS1052));
  C().SetCheck(IDC_MMI_MODE, 1);
  data_->OnUpdateCmdUI();
  EXPECT_EQ(report->text(), "COMMAND");

  // FS1052 chosen, then the modem switched off: disabled but still chosen,
  // and SEND DATA still uses the FS-1052 transport.
  C().Click(IDC_MODE_FS1052);
  Db_GetConfig()->modemEnable = 0;
  data_->OnUpdateCmdUI();
  EXPECT_FALSE(C().IsEnabled(IDC_MODE_FS1052));
  EXPECT_EQ(C().Check(IDC_MODE_FS1052), 1);
  EXPECT_TRUE(C().IsEnabled(IDC_SEND_DATA));
  EXPECT_TRUE(C().IsEnabled(IDC_RESET_MODEM));
  EXPECT_TRUE(C().IsEnabled(IDC_SEND_REPORT));
  C().SetText(IDC_DATA_ADDRESS, "K1ABC");
  C().SetText(IDC_DATA_TEXT, "x");
  data_->OnSendData();
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[2], "SEND to=K1ABC arq=0 transport=5 text=x\\n");
}

TEST_F(DataBarTest, ResetModeButtonsChoosesAmdAndClearsArq) {
  C().Click(IDC_MODE_DBM);
  C().SetCheck(IDC_ARQ, 1);
  C().SetCheck(IDC_MMI_MODE, 1);
  data_->ResetModeButtons();
  EXPECT_EQ(C().Check(IDC_MODE_AMD), 1);
  EXPECT_EQ(C().Check(IDC_MODE_DTM), 0);
  EXPECT_EQ(C().Check(IDC_MODE_DBM), 0);
  EXPECT_EQ(C().Check(IDC_MODE_FS1052), 0);
  EXPECT_EQ(C().Check(IDC_ARQ), 0);
  EXPECT_EQ(C().Check(IDC_MMI_MODE), 1);  // not one of the mode buttons
  data_->Enable(0);
  EXPECT_FALSE(bar_->isEnabled());
  data_->Enable(1);
  EXPECT_TRUE(bar_->isEnabled());
  data_->Enable(2);
  EXPECT_FALSE(bar_->isEnabled());
}

// The main window's bar: AMD chosen at creation, its buttons reach the bar.
TEST_F(DataBarTest, MainWindowBarButtonsReachTheBar) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  fw::Controls &c = frame.Bar(IDD_DATA_BAR)->Ctl();
  EXPECT_EQ(c.Check(IDC_MODE_AMD), 1);
  c.Click(IDC_RESET_MODEM);
  c.Click(IDC_SEND_REPORT);
  c.SetText(IDC_DATA_ADDRESS, "K1ABC");
  c.SetText(IDC_DATA_TEXT, "go");
  c.Click(IDC_SEND_DATA);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"RESET MODEM", "TIMER 553 100", "THIS IS", "CALL K1ABC|GO",
                                               "CLEAR AFTER 0"}));
  frame.EnableDataBar(0);
  EXPECT_FALSE(frame.Bar(IDD_DATA_BAR)->isEnabled());
}

// The bar with the station's own calls: its AMD goes as the console's "AMD BBB
// HELLO" does. With a link up it waits in the sections of the frame on the link;
// with none (this station was started again while BBB still holds the link) it goes
// with a new call, in its acknowledgement's sections, so the handshake carries it.
// A link frame asked for with no link up goes as a bare call that never sends it.
class DataBarOnTheEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    ChannelRecord *c = Db_GetChannel(1);
    c->inUse = 1;
    c->usage = 3;
    c->scanGroups = 1;
    c->rxFrequency = c->txFrequency = 7000000;
    c->selfAddress = 0;
    Db_SetScanGroup(0);
    Db_SetCurrentChannel(1);
    OwnAddressRecord *own = Db_GetOwnAddress(0);
    own->inUse = 1;
    std::snprintf(own->name, sizeof own->name, "AAA");
    OtherAddressRecord bbb{};
    std::snprintf(bbb.name, sizeof bbb.name, "BBB");
    bbb.twrMs = 2048;
    bbb.twrtMs = 1045;
    ASSERT_NE(Db_AddOtherAddress(&bbb), nullptr);
    AleModem_Init(nullptr);
    AleFrame_Init();
    LinkSm_Init();
    MakeBar(nullptr, &bar_, &data_);
  }
  void TearDown() override {
    data_.reset();
    bar_.reset();
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
  }
  // Where the AMD waits: "ack" (the acknowledgement of a new call), "linked" (the
  // frame on the link), with whether the call is on its way.
  static std::string Queued() {
    std::string where = std::to_string(AleFrame_QueuedCount(3)) + " ack, " + std::to_string(AleFrame_QueuedCount(4)) +
                        " linked, " + std::to_string(AleFrame_QueuedCount(0)) + " operator";
    if (Timer_IsRunning(EV_INITIATE_INDIVIDUAL_CALL)) where += ", call in 100 ms";
    return where;
  }

  aletest::FreshEngine engine_;
  std::unique_ptr<fw::DialogBar> bar_;
  std::unique_ptr<CDataDialogBar> data_;
};

TEST_F(DataBarOnTheEngine, AmdGoesAsTheConsolesAmdGoesWithOrWithoutALink) {
  struct Case {
    bool linked;
    const char *queued;  // worked out from where each kind of call puts its text
  };
  const Case cases[] = {
      {false, "1 ack, 0 linked, 0 operator, call in 100 ms"},
      {true, "0 ack, 1 linked, 0 operator, call in 100 ms"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.linked ? "linked" : "no link up");
    for (bool fromBar : {true, false}) {
      SCOPED_TRACE(fromBar ? "data bar" : "console");
      LinkSm_ResetForTest();
      AleFrame_ClearAllSections();
      Timer_Stop(EV_INITIATE_INDIVIDUAL_CALL);
      LinkSm_Init();
      if (k.linked) {
        Ale_Session().linkState = LS_LINKED_IDLE;
        LinkedTable_Add("BBB");
      }
      Display_ResetForTest();
      if (fromBar) {
        bar_->Ctl().SetText(IDC_DATA_ADDRESS, "BBB");
        bar_->Ctl().SetText(IDC_DATA_TEXT, "hello");
        data_->OnSendData();
        EXPECT_NE(Display_GetDataText().find("]>>[BBB]HELLO\n"), std::string::npos) << Display_GetDataText();
      } else {
        const char line[] = "AMD BBB HELLO";
        MmiLine_Run(line, sizeof line - 1, MMI_FROM_OPERATOR);
        ApiEvent *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
        ASSERT_NE(ev, nullptr);
        Api_DispatchEvent(ev);
      }
      EXPECT_EQ(Queued(), k.queued);
      EXPECT_EQ(Display_GetEventText().find("FAILED"), std::string::npos) << Display_GetEventText();
    }
  }
  LinkSm_ResetForTest();
  AleFrame_ClearAllSections();
  Timer_Stop(EV_INITIATE_INDIVIDUAL_CALL);
}

}  // namespace
#endif
