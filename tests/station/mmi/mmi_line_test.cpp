// Input lines on their way to the interpreter: over-long lines refused whole
// from every source, refused requests naming their line, files named from
// outside kept in the station folder, control characters escaped in errors.
#include "station/mmi/mmi_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "mmi_test_util.h"
#include "station/console_host.h"

namespace {

using LineInput = mmitest::MmiTest;

// "SET MOTD HELLO", blanks up to `length` characters, then "RESET OWN": the
// tail that ran as a command of its own when lines were cut in pieces.
std::string LongLine(size_t length) {
  std::string line = "SET MOTD HELLO";
  line += std::string(length - line.size() - 9, ' ');
  line += "RESET OWN";
  return line;
}

struct LengthCase {
  const char *name;
  size_t length;  // characters before the line end
  const char *end;
  bool runs;
};

class MmiLineLength : public mmitest::MmiTest, public ::testing::WithParamInterface<LengthCase> {};

// The line buffer holds 799 characters and the line end. Each source gets
// the same answer; a refused line leaves the own-address book as it was.
TEST_P(MmiLineLength, LongestLineRunsLongerIsRefusedWhole) {
  const LengthCase &c = GetParam();
  const std::string line = LongLine(c.length) + c.end;
  for (const char *source : {"console", "file", "outside"}) {
    SCOPED_TRACE(source);
    Db_SetOwnAddress("K1ABC", 0);
    Db_GetConfig()->motdText[0] = '\0';
    Output();
    if (std::string(source) == "console") {
      ConsoleHost_SubmitLine(line.data(), line.size());
    } else if (std::string(source) == "file") {
      WriteText("LONG.DAT", line);
      ASSERT_EQ(CommandFile_Run("LONG.DAT"), 1);
    } else {
      std::string copy = line;
      MmiLine_RunFromOutside(copy.data());
    }
    const std::string out = Output();
    // Either way RESET OWN never runs as a command of its own.
    EXPECT_EQ(Db_GetOwnAddress(0)->inUse, 1);
    if (c.runs) {
      // One line: SET MOTD takes one word, so RESET is named as a word too
      // many of it (and nothing is set).
      EXPECT_EQ(out, "SYNTAX ERROR -RESET-: MORE WORDS THAN THIS COMMAND TAKES\n");
      EXPECT_STREQ(Db_GetConfig()->motdText, "");
    } else {
      // The first 32 characters: the verb, its words and 18 blanks.
      EXPECT_EQ(out, "* LINE TOO LONG (" + std::to_string(c.length) + " CHARACTERS, AT MOST 799), NOT RUN: " +
                         "SET MOTD HELLO" + std::string(18, ' ') + "...\n");
      EXPECT_STREQ(Db_GetConfig()->motdText, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MmiLineLength,
    ::testing::Values(LengthCase{"Longest", 799, "\n", true}, LengthCase{"LongestWithCrLf", 799, "\r\n", true},
                      LengthCase{"LongestWithoutEnd", 799, "", true}, LengthCase{"OneMore", 800, "\n", false},
                      LengthCase{"OneMoreWithCrLf", 800, "\r\n", false},
                      LengthCase{"PastTheFileBuffer", 813, "\n", false},
                      LengthCase{"Huge", 20000, "\n", false}),
    [](const ::testing::TestParamInfo<LengthCase> &i) { return std::string(i.param.name); });

// With no worker taking them, the queue holds 150 requests; the line whose
// request does not fit is named, so the operator knows what to type again.
TEST_F(LineInput, FullQueueNamesTheLineNotTaken) {
  for (int i = 0; i < API_QUEUE_SIZE; ++i) {
    const std::string line = "ADD CHANNELS " + std::to_string(7000000 + i);
    ASSERT_EQ(MmiLine_Run(line.data(), line.size(), MMI_FROM_OPERATOR), 1);
  }
  EXPECT_EQ(Output(), "");
  const std::string last = "ADD CHANNELS 7100000";
  MmiLine_Run(last.data(), last.size(), MMI_FROM_OPERATOR);
  EXPECT_EQ(Output(), "ERROR API Queue Overflowed: line not taken -ADD CHANNELS 7100000-\n");
  // A long line is named by its first characters, control characters escaped.
  const std::string wide = "ADD\tCHANNELS 7200000" + std::string(30, ' ');
  MmiLine_Run(wide.data(), wide.size(), MMI_FROM_OPERATOR);
  EXPECT_EQ(Output(), "ERROR API Queue Overflowed: line not taken -ADD\\x09CHANNELS 7200000" + std::string(12, ' ') +
                          "...-\n");
  DropPosted();
}

// Files that LOAD CONFIG names: a line from outside may only run one inside
// the station folder; the operator's own lines may run any.
struct PlaceCase {
  const char *name;
  // %O is replaced by the outside folder, %S by the station folder, %P by a
  // sibling whose name is the station folder's name and more, %Q by that
  // sibling's name alone
  const char *path;
  bool inside;
};

class MmiLineConfinement : public mmitest::MmiTest, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  void SetUp() override {
    mmitest::MmiTest::SetUp();
    char tmpl[] = "/tmp/kestrel_outside_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    outside_ = tmpl;
    WriteText(outside_ + "/x.dat", "SET GROUP 9\n");
    WriteText("in.dat", "SET GROUP 9\n");
    ASSERT_EQ(mkdir("d", 0755), 0);
    ASSERT_EQ(symlink((outside_ + "/x.dat").c_str(), "link.dat"), 0);
    ASSERT_EQ(symlink(outside_.c_str(), "ld"), 0);
    sibling_ = dir_ + "-sibling";
    ASSERT_EQ(mkdir(sibling_.c_str(), 0755), 0);
    WriteText(sibling_ + "/x.dat", "SET GROUP 9\n");
    ASSERT_EQ(symlink((sibling_ + "/x.dat").c_str(), "sib.dat"), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(outside_, ignored);
    std::filesystem::remove_all(sibling_, ignored);
    mmitest::MmiTest::TearDown();
  }
  std::string Path(const char *pattern) const {
    std::string p = pattern;
    for (size_t at; (at = p.find("%O")) != std::string::npos;) p.replace(at, 2, outside_);
    for (size_t at; (at = p.find("%S")) != std::string::npos;) p.replace(at, 2, dir_);
    for (size_t at; (at = p.find("%B")) != std::string::npos;) p.replace(at, 2, outside_.substr(5));
    for (size_t at; (at = p.find("%P")) != std::string::npos;) p.replace(at, 2, sibling_);
    for (size_t at; (at = p.find("%Q")) != std::string::npos;) p.replace(at, 2, sibling_.substr(5));
    return p;
  }
  std::string outside_, sibling_;
};

TEST_P(MmiLineConfinement, OutsideLinesRunOnlyFilesInTheStationFolder) {
  const PlaceCase &c = GetParam();
  const std::string path = Path(c.path);
  const std::string line = "LOAD CONFIG \"" + path + "\"";
  Db_SetScanGroup(1);
  std::string copy = line;
  MmiLine_RunFromOutside(copy.data());
  if (c.inside) {
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Db_GetScanGroup(), 9);
  } else {
    EXPECT_EQ(Output(), "* FILE OUTSIDE THE STATION FOLDER, NOT RUN: " + path + "\n");
    EXPECT_EQ(Db_GetScanGroup(), 1);
  }
  // The operator's console names any file it likes.
  Db_SetScanGroup(1);
  ConsoleHost_SubmitLine(line.data(), line.size());
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Db_GetScanGroup(), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Places, MmiLineConfinement,
    ::testing::Values(PlaceCase{"Plain", "in.dat", true}, PlaceCase{"Dotted", "./d/../in.dat", true},
                      PlaceCase{"AbsoluteInside", "%S/in.dat", true},
                      PlaceCase{"AbsoluteOutside", "%O/x.dat", false},
                      PlaceCase{"Climbing", "../%B/x.dat", false},
                      PlaceCase{"ClimbingFromBelow", "d/../../%B/x.dat", false},
                      PlaceCase{"LinkToOutside", "link.dat", false},
                      PlaceCase{"ThroughLinkedFolder", "ld/x.dat", false},
                      PlaceCase{"SiblingWithTheFolderAsPrefix", "%P/x.dat", false},
                      PlaceCase{"ClimbingToTheSibling", "../%Q/x.dat", false},
                      PlaceCase{"LinkToTheSibling", "sib.dat", false}),
    [](const ::testing::TestParamInfo<PlaceCase> &i) { return std::string(i.param.name); });

// A file run from outside runs its lines as outside lines too: the files they
// name stay in the folder as well.
TEST_F(LineInput, FileRunFromOutsideCannotNameAnOutsideFile) {
  char tmpl[] = "/tmp/kestrel_outside_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string outside = tmpl;
  WriteText(outside + "/x.dat", "SET GROUP 9\n");
  WriteText("hop.dat", "LOAD CONFIG \"" + outside + "/x.dat\"\nSET GROUP 4\n");
  Db_SetScanGroup(1);
  char line[] = "LOAD CONFIG \"hop.dat\"";
  MmiLine_RunFromOutside(line);
  EXPECT_EQ(Output(), "* FILE OUTSIDE THE STATION FOLDER, NOT RUN: " + outside + "/x.dat\n");
  EXPECT_EQ(Db_GetScanGroup(), 4);
  EXPECT_EQ(MmiLine_FromOutside(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(outside, ignored);
}

// Words an error names are shown with their control characters escaped, so
// an escape sequence typed or received never reaches the terminal.
struct EscapeCase {
  const char *name;
  const char *line;
  const char *shown;  // %C is the station folder
};

class MmiLineEscape : public mmitest::MmiTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(MmiLineEscape, ErrorsShowControlCharactersEscaped) {
  const EscapeCase &c = GetParam();
  const std::string line = c.line;
  ConsoleHost_SubmitLine(line.data(), line.size());
  std::string expected = c.shown;
  for (size_t at; (at = expected.find("%C")) != std::string::npos;) expected.replace(at, 2, dir_);
  const std::string out = Output();
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MmiLineEscape,
    ::testing::Values(
        EscapeCase{"Verb", "\x1b[2JXYZ", "SYNTAX ERROR -\\x1B[2JXYZ-\n"},
        EscapeCase{"VerbEnd", "S\x1b", "SYNTAX ERROR -S\\x1B-\n"},
        EscapeCase{"SubKeyword", "RESET \x1b[31m", "SYNTAX ERROR -\\x1B[31M-\n"},
        EscapeCase{"UnknownNet", "NET \x1b[31mX", "* UNKNOWN NET ADDRESS \\x1B[31MX\n"},
        EscapeCase{"CommandFile", "LOAD CONFIG \"\x1b]0;t\x07\"", " FILE NOT FOUND \\x1B]0;t\\x07\n"},
        EscapeCase{"Macro", "MACRO \"\x1bm\"", " FILE NOT FOUND %C/MACRO/\\x1Bm.MAC\n"},
        EscapeCase{"Help", "HELP \"\x1b\"", "* Help on \\x1B not found\n\r"},
        EscapeCase{"LongAddress", "CALL \x1b" "ABCDEFGHIJKLMNOP", "SYNTAX ERROR -\\x1BABCDEFGHIJKLMNOP-\n"}),
    [](const ::testing::TestParamInfo<EscapeCase> &i) { return std::string(i.param.name); });

// A message line that does not fit the 4096-character message is refused and
// named by its first characters only.
TEST_F(LineInput, MessageLineThatDoesNotFitIsNamedByItsStart) {
  char dtm[] = "DTM";
  Mmi_ExecuteLine(dtm);
  const std::string chunk = "\x1b" + std::string(699, 'a');
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(MmiLine_Run(chunk.data(), chunk.size(), MMI_FROM_OPERATOR), 1);
  }
  EXPECT_EQ(Output(), "");
  MmiLine_Run(chunk.data(), chunk.size(), MMI_FROM_OPERATOR);  // 4200 characters with the line ends
  EXPECT_EQ(Output(), "SYNTAX ERROR -\\x1B" + std::string(31, 'a') + "...-\n");
  Mmi_ResetMessageMode();
}

}  // namespace
