/*
 * Prints the main window's event text to a PDF in a temporary folder and checks the file that
 * comes out. A replaceable print dialog function stands in for the user: one version points the
 * printer at the file and accepts, the other declines. The fixture gives each test its own folder
 * and sets the output path, which the accepting function reads when it is called. Pages are then
 * counted by searching the raw PDF bytes.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/folders.h"
#include "ui/frame/command_table.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

namespace {

// Shared through a global because ToPdf receives nothing but the printer; SetUp fills it before a
// test prints.
std::string g_pdf;

// The print dialog, answered: print to a PDF file on A4.
bool ToPdf(QPrinter *printer) {
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromLocal8Bit(g_pdf.c_str()));
  printer->setPageSize(QPageSize(QPageSize::A4));
  return true;
}
bool Cancelled(QPrinter *) { return false; }

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pages of a PDF file: its "/Type /Page" objects ("/Pages" is the tree).
int Pages(const std::string &pdf) {
  // The class [^s] needs one more character after "/Page", so "/Type /Page" followed by a newline
  // counts and "/Type /Pages" does not.
  const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    // A writable array, since mkdtemp replaces the X characters in place with the name it created.
    char pattern[] = "/tmp/kestrel_ui_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
    g_pdf = dir_ + "/events.pdf";
  }
  void TearDown() override {
    // The dialog function is set on the class, not on a frame, so it would carry over into later
    // tests.
    CMainFrame::SetPrintDialogForTest(nullptr);
    Db_ResetForTest();
    Display_ResetForTest();
    // Goes back to the previous folder before the temporary one is deleted, so the process is not
    // left in a removed folder.
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string before_, dir_;
};

TEST_F(Print, CtrlPPrintsTheEventTextAndCancelPrintsNothing) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.EventView()->SetAll("[12:00:00][CHN 01][CALLING ][K1ABC]\n[12:00:09][CHN 01][LINKED  ][K1ABC]\n");
  // The declined run comes first, while no PDF exists yet; after a successful print the absence
  // check could not hold. The command still reports true when the dialog is declined.
  CMainFrame::SetPrintDialogForTest(Cancelled);
  ASSERT_TRUE(frame.Commands().Run(ID_FILE_PRINT));
  EXPECT_FALSE(std::filesystem::exists(g_pdf));

  CMainFrame::SetPrintDialogForTest(ToPdf);
  ASSERT_TRUE(frame.Commands().Run(ID_FILE_PRINT));
  const std::string pdf = ReadFile(g_pdf);
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(Pages(pdf), 1);
}

TEST_F(Print, ALongEventTextTakesSeveralPages) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  // 400 lines: an A4 page holds well under 100 lines of the view's text,
  // so at least four pages.
  std::string text;
  for (int i = 0; i < 400; ++i) text += "[12:00:00][CHN 01][SOUNDING][K1ABC] line " + std::to_string(i) + "\n";
  frame.EventView()->SetAll(text);
  QPrinter printer;
  ASSERT_TRUE(ToPdf(&printer));
  ASSERT_TRUE(frame.PrintEventText(&printer));
  const int pages = Pages(ReadFile(g_pdf));
  EXPECT_GE(pages, 4);
  // Twenty pages for 400 lines means at least 20 lines a page on average, which catches output
  // that breaks pages far too early.
  EXPECT_LE(pages, 20);
}

}  // namespace
#endif
