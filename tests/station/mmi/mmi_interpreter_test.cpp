// The interpreter: word scanner, keyword lookup, verb dispatch, error texts,
// message entry after DTM/DBM, EXIT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "station/mmi/mmi.h"
#include "mmi_test_util.h"

namespace {

// Copies the line into a writable buffer with a closing NUL, because Mmi_SplitWords takes a plain
// char pointer. The length passed leaves that NUL out. The words come back as std::string, so they
// outlive the buffer.
std::vector<std::string> Split(const std::string &line, int max = MMI_MAX_TOKENS) {
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  std::vector<char *> tokens(static_cast<size_t>(max));
  const int n = Mmi_SplitWords(buf.data(), line.size(), tokens.data(), max);
  std::vector<std::string> out;
  // A count above max means the line had more words than the token array has slots. Reading that
  // many tokens would run past the vector, so a marker is returned instead.
  if (n > max) return {"<too many>"};
  for (int i = 0; i < n; ++i) out.emplace_back(tokens[static_cast<size_t>(i)]);
  return out;
}

// Plain words come back in upper case while quoted words keep theirs: call becomes CALL, but "a b"
// stays a b as one word.
TEST(MmiSplitWords, Table) {
  struct Case {
    const char *line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"call a b", {"CALL", "A", "B"}},
      {"  set\tgroup  3\r\n", {"SET", "GROUP", "3"}},
      {"set group \"a b\"", {"SET", "GROUP", "a b"}},
      {"x \"abc\"def y", {"X", "abc", "Y"}},       // characters after the quote are lost
      {"x \"open to end", {"X", "open to end"}},  // the line end ends the word
      {"x \"\"\" y", {"X", "\"", "Y"}},          // the character after the quote is not examined
      {"a\"b c", {"A\"B", "C"}},                  // a quote inside a word is kept
      {"x \"", {"X", ""}},
      {"#status", {"#STATUS"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

// Exactly max words still fit; one more makes the returned count exceed max, which Split turns
// into its marker.
TEST(MmiSplitWords, MoreWordsThanRoomAreReported) {
  EXPECT_EQ(Split("a b c", 3).size(), 3u);
  EXPECT_EQ(Split("a b c d", 3), std::vector<std::string>{"<too many>"});
}

// A beginning shared by several keywords is ambiguous, but a full match wins over longer keywords:
// VSWR gives 126, VSWR1 is ambiguous and VSWR11 gives 102. Lookup is case-sensitive, so lower-case
// status finds nothing; typed lines match because the word scanner has already put them in upper
// case.
TEST(MmiLookupKeyword, Table) {
  struct Case {
    const char *word;
    int code;
  } cases[] = {
      {"ST", MMI_AMBIGUOUS},  // STOP START STATUS STORE
      {"TIME", MMI_TIMEOUT},  {"RADIO", MMI_RADIO},     {"VSWR", 126},
      {"VSWR1", MMI_AMBIGUOUS}, {"VSWR11", 102},        {"XYZ", MMI_NONE},
      {"", MMI_AMBIGUOUS},    {"LIST", MMI_LIST},       {"STA", MMI_AMBIGUOUS},
      {"STAT", MMI_STATUS},   {"EXIT", MMI_EXIT},       {"E", MMI_AMBIGUOUS},
      {"EX", MMI_EXIT},       {"XCVR=SWITCH:TX", 142},  {"XCVR", MMI_AMBIGUOUS},
      {"RESOURCES", 150},     {"RELEASEOSPREY", 149},   {"RADIOS", MMI_RADIOSERVER},
      {"status", MMI_NONE},   {"CHANNEL", MMI_CHANNELS}, {"REQ_MEM", 131},
  };
  for (const Case &c : cases) EXPECT_EQ(Mmi_LookupKeyword(c.word), c.code) << c.word;
}

TEST(MmiKeywordTable, CodesAreUniqueAndSkip39) {
  // Indexed directly by code, 1 to 150, so slot 0 stays unused. The range checks below are ASSERTs
  // because a code outside it would index past the vector.
  std::vector<int> seen(151, 0);
  int n = 0;
  // The table ends at an entry whose code is MMI_NONE; the entries before it must add up to
  // MMI_KEYWORD_COUNT.
  for (; MmiKeywordTable[n].code != MMI_NONE; ++n) {
    const int code = MmiKeywordTable[n].code;
    ASSERT_GE(code, 1);
    ASSERT_LE(code, 150);
    EXPECT_NE(code, 39);
    // The old value is compared before the increment, so the first use of a code sees 0 and a
    // repeat sees 1 and fails.
    EXPECT_EQ(seen[static_cast<size_t>(code)]++, 0) << code;
    EXPECT_LE(std::strlen(MmiKeywordTable[n].text), 15u);
  }
  EXPECT_EQ(n, MMI_KEYWORD_COUNT);
}

using MmiLine = mmitest::MmiTest;

// Text and error code are checked apart because some refusals are silent: DELAY 10 20 prints
// nothing yet sets an error. The cases share one fixture, so the empty line after MACRO A B also
// shows that an old error is cleared. A # starts a comment at the first column; after a blank it
// is a syntax error.
TEST_F(MmiLine, ErrorTexts) {
  struct Case {
    const char *line;
    const char *printed;
    int error;
  } cases[] = {
      {"XYZ", "SYNTAX ERROR -XYZ-\n", MMI_ERR_SYNTAX},
      {"S", "AMBIGUOUS COMMAND -S-\n", MMI_ERR_AMBIGUOUS},
      {"LIST", "SYNTAX ERROR -LIST-\n", MMI_ERR_SYNTAX},
      {"RESOURCES", "SYNTAX ERROR -RESOURCES-\n", MMI_ERR_SYNTAX},
      {"#STATUS", "", MMI_ERR_NONE},
      {" #STATUS", "SYNTAX ERROR -#STATUS-\n", MMI_ERR_SYNTAX},
      {"call", "NOT ENOUGH PARAMETERS\n", MMI_ERR_NOT_ENOUGH_PARAMETERS},
      {"DELAY 10 20", "", MMI_ERR_TOO_MANY_PARAMETERS},
      {"MACRO A B", "", MMI_ERR_TOO_MANY_PARAMETERS},
      {"", "", MMI_ERR_NONE},
      {"quit", "", MMI_ERR_NONE},
      {"RADCMD", "NOT ENOUGH PARAMETERS\n", MMI_ERR_NOT_ENOUGH_PARAMETERS},
  };
  for (const Case &c : cases) {
    Run(c.line);
    EXPECT_EQ(Output(), c.printed) << c.line;
    EXPECT_EQ(Mmi_GetLastError(), c.error) << c.line;
  }
}

TEST_F(MmiLine, MoreThanFiftyWordsAreRefused) {
  std::string line = "CALL";
  // Counting starts at 1 because CALL is itself a word: 1 + 49 = 50.
  for (int i = 1; i < 50; ++i) line += " A";
  Run(line);  // exactly 50 words: too many addresses for a request
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_SYNTAX);
  DropPosted();
  Output();
  // The 51st word is the one named, and no request may be queued for the line.
  Run(line + " B51");
  EXPECT_EQ(Output().find("SYNTAX ERROR -B51-"), 0u);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(MmiLine, SetGroupWithAndWithoutVerb) {
  Run("set group 3");
  EXPECT_EQ(Db_GetScanGroup(), 3);
  // A group that is no number is refused and named (it used to set group 0).
  Run("SET GROUP \"a b\"");
  // Still 3 from the first line, so the refused word changed nothing.
  EXPECT_EQ(Db_GetScanGroup(), 3);
  EXPECT_EQ(Output(), "SYNTAX ERROR -a b-: SCAN GROUP: A WHOLE NUMBER FROM 0 TO 15\n");
}

TEST_F(MmiLine, TimePrintsTheDateAndTime) {
  Run("TIME");
  const std::string out = Output();
  // "MM-DD-YYYY HH:MM:SS"
  ASSERT_GE(out.size(), 19u);
  // The date takes 10 characters, the blank is at 10 and the hours at 11 and 12, which puts the
  // first colon at 13.
  EXPECT_EQ(out[2], '-');
  EXPECT_EQ(out[5], '-');
  EXPECT_EQ(out[13], ':');
}

TEST_F(MmiLine, MyAddress) {
  Run("MYADDRESS");
  EXPECT_EQ(Output(), "* MY ADDRESS NOT SET\n");
  // The address must be in the own-address book before SET MYADDRESS accepts it; NOBODY below is
  // refused for lack of that.
  Run("ADD OWN K1ABC");
  Run("SET MYADDRESS K1ABC");
  Run("MYADDRESS");
  EXPECT_EQ(Output(), "* MY ADDRESS K1ABC\n");
  Run("SET MYADDRESS NOBODY");
  EXPECT_EQ(Output(), "* UNKNOWN OWN ADDRESS NOBODY\n");
}

TEST_F(MmiLine, MessageEntryCollectsLinesUntilDot) {
  Run("SET DTM MODE ARQ");
  Run("DTM");
  EXPECT_EQ(Mmi_GetMessageMode(), 1);
  Run("hello there");
  Run("STATUS");  // text, not a verb
  EXPECT_TRUE(Posted().empty());
  Run(".");
  std::vector<ApiEvent *> ev = Posted();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]->type, API_EV_SEND_DTM);
  EXPECT_EQ(ev[0]->subCode, API_SUB_TEXT_ACK);
  // Lines are joined by a line end with none after the last, and keep their case. The event's own
  // length bounds the comparison.
  EXPECT_EQ(std::string(ev[0]->payload, static_cast<size_t>(ev[0]->length)), "hello there\nSTATUS");
  Api_FreeEvent(ev[0]);
  EXPECT_EQ(Mmi_GetMessageMode(), 0);
  // The mode is left: the next line is a command again.
  Run("XYZ");
  EXPECT_NE(Output().find("SYNTAX ERROR -XYZ-"), std::string::npos);
}

// A dot with blanks around it ends the text too (nobody means it as a line
// of the text); a dot with more on its line is text.
TEST_F(MmiLine, MessageEntryEndsAtADotWithBlanksAround) {
  Run("SET DTM MODE BROADCAST");
  Run("DTM");
  Run("  indented");
  Run(". not the end");
  // Nothing is queued yet, so the dot followed by words was taken as text.
  EXPECT_TRUE(Posted().empty());
  Run(" .\t");
  std::vector<ApiEvent *> ev = Posted();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(std::string(ev[0]->payload, static_cast<size_t>(ev[0]->length)), "  indented\n. not the end");
  Api_FreeEvent(ev[0]);
  EXPECT_EQ(Mmi_GetMessageMode(), 0);
}

// Message entry belongs to typed lines: the file's SET GROUP 5 runs at once and must not turn up
// in the payload, which is just abc.
TEST_F(MmiLine, MessageEntryIgnoresCommandFileLines) {
  Run("SET DBM MODE BROADCAST");
  Run("DBM");
  WriteText("F.DAT", "SET GROUP 5\n");
  ASSERT_EQ(CommandFile_Run("F.DAT"), 1);
  EXPECT_EQ(Db_GetScanGroup(), 5);  // interpreted meanwhile
  Run("abc");
  Run(".");
  std::vector<ApiEvent *> ev = Posted();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]->type, API_EV_SEND_DBM);
  // BROADCAST gives the plain text subcode, where ARQ in the DTM test gave API_SUB_TEXT_ACK.
  EXPECT_EQ(ev[0]->subCode, API_SUB_TEXT);
  EXPECT_STREQ(ev[0]->payload, "abc");
  Api_FreeEvent(ev[0]);
}

int exitCalls = 0;
void CountExit() { ++exitCalls; }

// CountExit returns, so the program goes on after EXIT. Group 4 rather than 9 shows that the rest
// of the file was skipped.
TEST_F(MmiLine, ExitGoesToTheHostAndStopsTheFile) {
  exitCalls = 0;
  Mmi_SetExitHandler(&CountExit);
  WriteText("F.DAT", "SET GROUP 4\nEXIT\nSET GROUP 9\n");
  CommandFile_Run("F.DAT");
  EXPECT_EQ(exitCalls, 1);
  EXPECT_EQ(Db_GetScanGroup(), 4);
}

// Starts at -1, a value neither test expects, so an exit that was not reached can't pass for
// status 0 or 1.
int exitCode = -1;
void RecordExit(int code) { exitCode = code; }

// EXIT that cannot save does not end the program as if it had.
TEST_F(MmiLine, ExitWithoutHostAfterAFailedSaveEndsWithStatusOne) {
  exitCode = -1;
  Display_SetExitForTest(&RecordExit);
  // Makes the save fail at its rename, as on a read-only file system. Both hooks are put back
  // before the checks, so they do not leak into later tests.
  Db_SetRenameForTest([](const char *, const char *) {
    errno = EROFS;
    return -1;
  });
  Run("EXIT");
  Db_SetRenameForTest(nullptr);
  Display_SetExitForTest(nullptr);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(Output().find("* DATABASE NOT SAVED"), std::string::npos) << Output();
}

TEST_F(MmiLine, ExitWithoutHostSavesAndSaysGoodbye) {
  exitCode = -1;
  Display_SetExitForTest(&RecordExit);
  Run("SET GROUP 7");
  Run("EXIT");
  Display_SetExitForTest(nullptr);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Output(), "Goodbye......");
  std::vector<uint8_t> file = ReadFile(path_);
  ASSERT_EQ(file.size(), 2105012u);
  // Drops the state in memory and opens the file again, so that the 7 has to come from what EXIT
  // saved.
  Db_ResetForTest();
  Db_SetPath(path_.c_str());
  Db_Open();
  EXPECT_EQ(Db_GetScanGroup(), 7);
}

}  // namespace
