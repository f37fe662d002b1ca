// The verbs that post requests or edit the database: line -> request fields,
// line -> database fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/db.h"
#include "station/mmi/mmi.h"
#include "mmi_test_util.h"

namespace {

using MmiVerbs = mmitest::MmiTest;

struct Request {
  int type = 0;
  std::vector<std::string> addresses;
  int arg = 0;
  int subCode = 0;
  std::string text;
};

// Shows how words are split between addresses and text. In AMD the last word is the text and those
// before it are addresses, so an unquoted "hello world" turns HELLO into a second station; quotes
// keep it as one text. GLOBAL takes "hi there" in quotes as its text, but A B or a lone X leaves
// the text empty.
TEST_F(MmiVerbs, LineToRequest) {
  struct Case {
    const char *line;
    int type;
    std::vector<std::string> addresses;
    int arg;
    std::string text;
  } cases[] = {
      {"CALL A B", API_EV_CALL, {"A", "B"}, 0, ""},
      {"call k1abc", API_EV_CALL, {"K1ABC"}, 0, ""},
      {"CLEAR A", API_EV_CLEAR, {"A"}, 0, ""},
      {"AMD A hello world", API_EV_CALL_WITH_MESSAGE, {"A", "HELLO"}, 0, "WORLD"},
      {"AMD A \"hello world\"", API_EV_CALL_WITH_MESSAGE, {"A"}, 0, "HELLO WORLD"},
      {"GLOBAL ALLCALL 5", API_EV_GLOBAL_ALLCALL, {}, 5, ""},
      {"GLOBAL ALLCALL 5 \"hi there\"", API_EV_GLOBAL_ALLCALL, {}, 5, "HI THERE"},
      {"GLOBAL ALLCALL 5 A B", API_EV_GLOBAL_ALLCALL, {}, 5, ""},
      {"GLOBAL ANYCALL 7 X", API_EV_GLOBAL_ANYCALL, {}, 7, ""},
      {"SELECTIVE ALLCALL AB 3", API_EV_SELECTIVE_ALLCALL, {"AB"}, 3, ""},
      {"SELECTIVE ALLCALL AB 3 text", API_EV_SELECTIVE_ALLCALL, {"AB"}, 3, "TEXT"},
      {"SELECTIVE ANYCALL K 9", API_EV_SELECTIVE_ANYCALL, {"K"}, 9, ""},
      {"DELETE CHANNELS 12", API_EV_CHANNEL, {}, 12, ""},
  };
  for (const Case &c : cases) {
    Run(c.line);
    // An accepted line is silent; the request is its only result.
    EXPECT_EQ(Output(), "") << c.line;
    std::vector<ApiEvent *> ev = Posted();
    // Stops before ev[0] is touched if the line posted nothing.
    ASSERT_EQ(ev.size(), 1u) << c.line;
    EXPECT_EQ(ev[0]->type, c.type) << c.line;
    std::vector<std::string> got;
    for (int i = 0; i < ev[0]->addressCount; ++i) got.emplace_back(ev[0]->addresses[i]);
    EXPECT_EQ(got, c.addresses) << c.line;
    EXPECT_EQ(ev[0]->arg, c.arg) << c.line;
    // The text is built from payload and length, so the check does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(ev[0]->payload, static_cast<size_t>(ev[0]->length)), c.text) << c.line;
    // Posted() takes the events off the queue and hands them to the caller, which has to free
    // them.
    Api_FreeEvent(ev[0]);
  }
}

TEST_F(MmiVerbs, RefusedLinesPostNothing) {
  // One character more than the 15 an address may have.
  const std::string addr16(16, 'A');
  // One character more than the 90 a text may have.
  const std::string text91(91, 'T');
  std::string twentyOne = "CALL";
  // Builds S0 to S20, which is 21 addresses. The message names S20, so 20 are accepted and the
  // first one too many is reported.
  for (int i = 0; i < 21; ++i) twentyOne += " S" + std::to_string(i);
  struct Case {
    // A string and not a pointer, because several lines are put together at run time.
    std::string line;
    std::string printed;
  } cases[] = {
      {"CALL", "NOT ENOUGH PARAMETERS\n"},
      {"AMD A", "NOT ENOUGH PARAMETERS\n"},
      {"GLOBAL ALLCALL", "NOT ENOUGH PARAMETERS\n"},
      {"GLOBAL ZZ 5", "SYNTAX ERROR -ZZ-\n"},
      {"GLOBAL X 5", "AMBIGUOUS COMMAND -X-\n"},  // both XCVR keywords
      {"GLOBAL A 5", "AMBIGUOUS COMMAND -A-\n"},  // ALLCALL ANYCALL ADD ...
      {"SELECTIVE ALLCALL ABC 5", "NOT ENOUGH PARAMETERS\n"},
      {"SELECTIVE ALLCALL A", "NOT ENOUGH PARAMETERS\n"},
      // An address is never cut into another station's address.
      {"CALL " + addr16, "SYNTAX ERROR -" + addr16 + "-\n"},
      {"CALL B " + addr16, "SYNTAX ERROR -" + addr16 + "-\n"},
      {twentyOne, "SYNTAX ERROR -S20-\n"},
      {"AMD A " + text91, "SYNTAX ERROR -" + text91 + "-\n"},
      {"GLOBAL ALLCALL 1 " + text91, "SYNTAX ERROR -" + text91 + "-\n"},
      {"ADD CHANNELS 7100000 XYZ", "SYNTAX ERROR -XYZ-: MODE IS ONE OF LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R\n"},
      {"ADD CHANNELS 7100000 USB 0", "SYNTAX ERROR -0-: FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000\n"},
      {"ADD CHANNELS 7100000 USB 7100000 FOO", "SYNTAX ERROR -FOO-: MODE IS ONE OF LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R\n"},
      {"ADD CHANNELS", "NOT ENOUGH PARAMETERS\n"},
      {"ADD", "NOT ENOUGH PARAMETERS\n"},
      {"ADD SELF X", "SYNTAX ERROR -SELF-\n"},
      {"ADD O X", "AMBIGUOUS COMMAND -O-\n"},  // OWN OTHER OFF ON OPTIONS
      {"DELETE CHANNELS", "NOT ENOUGH PARAMETERS\n"},
      {"RESET", "NOT ENOUGH PARAMETERS\n"},
      {"RESET FOO", "SYNTAX ERROR -FOO-\n"},
      {"SAVE FOO", "SYNTAX ERROR -FOO-\n"},
      {"LOAD CONFIG", "NOT ENOUGH PARAMETERS\n"},
      {"DELAY", "NOT ENOUGH PARAMETERS\n"},
      {"MACRO", "NOT ENOUGH PARAMETERS\n"},
  };
  for (const Case &c : cases) {
    Run(c.line);
    EXPECT_EQ(Output(), c.printed) << c.line;
    // Checked as well as the message: a line that complains but still posts would go on to act on
    // the station.
    std::vector<ApiEvent *> ev = Posted();
    EXPECT_TRUE(ev.empty()) << c.line;
    for (ApiEvent *e : ev) Api_FreeEvent(e);
  }
}

TEST_F(MmiVerbs, AddChannelBuildsTheRecord) {
  Run("ADD OWN K1ABC");
  // Gives W2XYZ index 1 among the own addresses, which the long form below refers to by name.
  Run("ADD OWN W2XYZ");
  // The short form. The transmit frequency follows the receive frequency, but the transmit mode
  // does not follow LSB: it is 1, with usage 3 and scan group 1 filled in. The record is read from
  // the request, since nothing is dispatched here.
  Run("ADD CHANNELS 7100000 LSB");
  std::vector<ApiEvent *> ev = Posted();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]->type, API_EV_CHANNEL);
  EXPECT_EQ(ev[0]->subCode, API_SUB_ADD);
  // Has to hold before the copy below, which reads a whole record out of the payload.
  ASSERT_EQ(ev[0]->length, 76);
  ChannelRecord r{};
  std::memcpy(&r, ev[0]->payload, sizeof r);
  Api_FreeEvent(ev[0]);
  EXPECT_EQ(r.rxFrequency, 7100000);
  EXPECT_EQ(r.txFrequency, 7100000);
  EXPECT_EQ(r.rxMode, 0);
  EXPECT_EQ(r.txMode, 1);
  EXPECT_EQ(r.usage, 3);
  EXPECT_EQ(r.scanGroups, 1);

  // The long form is purely positional: receive frequency and mode, transmit frequency and mode,
  // groups 6, usage 1, self W2XYZ, antenna 2, power 3, use 1, LP key 4, flags 5, associated
  // channel 9. Swapping two words in the parser would move their values to the wrong fields.
  Run("ADD CHANNELS 3500000 CW_R 3600000 FSKR 6 1 W2XYZ 2 3 1 4 5 9");
  ev = Posted();
  ASSERT_EQ(ev.size(), 1u);
  std::memcpy(&r, ev[0]->payload, sizeof r);
  Api_FreeEvent(ev[0]);
  EXPECT_EQ(r.rxFrequency, 3500000);
  EXPECT_EQ(r.rxMode, 8);
  EXPECT_EQ(r.txFrequency, 3600000);
  EXPECT_EQ(r.txMode, 10);
  EXPECT_EQ(r.scanGroups, 6);
  EXPECT_EQ(r.usage, 1);
  // The name typed is stored as its index among the own addresses.
  EXPECT_EQ(r.selfAddress, 1);
  EXPECT_EQ(r.antenna, 2);
  EXPECT_EQ(r.power, 3);
  EXPECT_EQ(r.use, 1);
  EXPECT_EQ(r.lpKey, 4);
  EXPECT_EQ(r.flags, 5);
  EXPECT_EQ(r.associatedChannel, 9);
}

// The table holds 100 channels: the 101st is refused with a line that names it,
// and nothing of the 100 changes.
TEST_F(MmiVerbs, TheHundredAndFirstChannelIsRefusedAndSaysSo) {
  // Starts from an empty table, so the first channel added takes slot 1 and exactly 100 fit.
  Db_ClearChannels();
  // Each channel gets its own frequency, so a moved or overwritten slot shows: channel c holds
  // 2000000 + 1000 * (c - 1), which makes 2099000 for channel 100.
  for (int i = 0; i < 100; ++i) Run("ADD CHANNELS " + std::to_string(2000000 + 1000 * i));
  // ADD CHANNELS only posts a request; the table changes when the request is dispatched.
  DispatchPosted();
  ASSERT_EQ(Output(), "");
  for (int c = 1; c <= 100; ++c) ASSERT_TRUE(Db_ChannelInUse(c)) << c;
  EXPECT_EQ(Db_GetChannel(100)->rxFrequency, 2099000);
  Run("ADD CHANNELS 7100000 LSB");
  DispatchPosted();
  // The full table is noticed at dispatch, so without the call above there would be no message to
  // compare.
  EXPECT_EQ(Output(), "* CHANNEL TABLE FULL (100 CHANNELS): 7100000 Hz LSB NOT ADDED\n");
  for (int c = 1; c <= 100; ++c) EXPECT_EQ(Db_GetChannel(c)->rxFrequency, 2000000 + 1000 * (c - 1)) << c;
  // A slot freed takes the next one.
  Run("DELETE CHANNELS 40");
  Run("ADD CHANNELS 7100000 LSB");
  // Both requests run here in the order typed: the deletion frees slot 40 before the addition
  // looks for one. The other way round the table would still be full.
  DispatchPosted();
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Db_GetChannel(40)->rxFrequency, 7100000);
}

// CW_R and FSK_R also have spellings without the underscore. Lower case is unknown here because
// this function does not change case; typed lines are put in capitals before they reach it.
TEST_F(MmiVerbs, ParseMode) {
  struct Case {
    const char *word;
    int mode;
  } cases[] = {{"LSB", 0},   {"USB", 1},   {"LSB-D", 21}, {"USB-D", 22}, {"CW", 2},
               {"FM", 3},    {"FMW", 4},   {"AM", 5},     {"FSK", 6},    {"RTTY", 7},
               {"CW_R", 8},  {"CWR", 8},   {"TUNE", 9},   {"FSK_R", 10}, {"FSKR", 10},
               {"usb", MMI_MODE_UNKNOWN},  {"???", MMI_MODE_UNKNOWN}};
  for (const Case &c : cases) EXPECT_EQ(Mmi_ParseMode(c.word), c.mode) << c.word;
}

TEST_F(MmiVerbs, AddressBooks) {
  Run("ADD OWN K1ABC");
  Run("ADD OWN BAD!");
  EXPECT_EQ(Output(), "SYNTAX ERROR -BAD!-: AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?\n");
  ASSERT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  Run("ADD OTHER W1AW");
  // The two numbers are the station's own times, stored as twrMs and twrtMs. They come as a pair:
  // a single one, as for N3C below, is refused.
  Run("ADD OTHER N2B 500 600");
  Run("ADD OTHER BAD!");  // said, not ignored without a word
  EXPECT_EQ(Output(), "SYNTAX ERROR -BAD!-: AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?\n");
  Run("ADD OTHER N3C 500");
  EXPECT_EQ(Output(), "NOT ENOUGH PARAMETERS\n");
  OtherAddressRecord *o = Db_FindOtherAddress("N2B");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->twrMs, 500);
  EXPECT_EQ(o->twrtMs, 600);
  // A station added by hand is not marked as learned, and that mark is what RESET OTHER goes by.
  EXPECT_EQ(o->learned, 0);
  EXPECT_EQ(Db_FindOtherAddress("BAD!"), nullptr);
  Run("ADD NET NETA K1ABC W1AW N2B");
  EXPECT_NE(Db_FindNetAddress("NETA"), nullptr);
  Run("DELETE NET NETA");
  EXPECT_EQ(Db_FindNetAddress("NETA"), nullptr);
  Run("DELETE OTHER W1AW");
  EXPECT_EQ(Db_FindOtherAddress("W1AW"), nullptr);
  EXPECT_NE(Db_FindOtherAddress("N2B"), nullptr);
  // Deleting a name that is not in the book is no error and prints nothing, as the last check of
  // this test confirms.
  Run("DELETE OTHER NOBODY");
  // DELETE takes SELF as a word for the own addresses, although ADD refuses it.
  Run("DELETE SELF K1ABC");
  EXPECT_EQ(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_EQ(Output(), "");
}

// The 300 stations go past slot 255. An index kept in eight bits would turn 299 into 43 and delete
// S43 instead, so that one is checked along with the neighbour S298.
TEST_F(MmiVerbs, DeleteOtherAboveSlot255) {
  for (int i = 0; i < 300; ++i) {
    OtherAddressRecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "S%d", i);
    ASSERT_NE(Db_AddOtherAddress(&rec), nullptr);
  }
  Run("DELETE OTHER S299");
  EXPECT_EQ(Db_FindOtherAddress("S299"), nullptr);
  EXPECT_NE(Db_FindOtherAddress("S43"), nullptr);  // 299 - 256
  EXPECT_NE(Db_FindOtherAddress("S298"), nullptr);
}

TEST_F(MmiVerbs, ResetOtherKeepsOperatorStations) {
  Run("ADD OTHER MINE");
  OtherAddressRecord heard{};
  std::strcpy(heard.name, "HEARD");
  // The mark for a station that was heard and not typed in; only such entries are removed by the
  // reset.
  heard.learned = 1;
  ASSERT_NE(Db_AddOtherAddress(&heard), nullptr);
  Run("RESET OTHER");
  EXPECT_NE(Db_FindOtherAddress("MINE"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("HEARD"), nullptr);
}

TEST_F(MmiVerbs, ScanGroupLabel) {
  // Copied into a string, so that a later write to the label cannot change what it is compared
  // with.
  const std::string before = Db_GetGroupLabel(0);
  // Groups are typed as 1 to 16 and stored from index 0, so 17 and 0 both fall outside. The
  // 40-letter label is refused for its length.
  Run("SCANGROUP 17 LABEL X");
  Run("SCANGROUP 0 LABEL X");
  Run("SCANGROUP 1 LABEL " + std::string(40, 'L'));
  EXPECT_EQ(Db_GetGroupLabel(0), before);
  Run("SCANGROUP 1 LABEL \"Home band\"");
  EXPECT_STREQ(Db_GetGroupLabel(0), "Home band");
  Run("SCANGROUP 16 X Y");
  // Group 16 is index 15, and the label is the fourth word; the third is accepted here even though
  // it is not LABEL.
  EXPECT_STREQ(Db_GetGroupLabel(15), "Y");
}

// Kept outside the test because the sleep hook is a plain function pointer and cannot capture a
// local.
std::vector<int> sleeps;
void RecordSleep(int ms) { sleeps.push_back(ms); }

TEST_F(MmiVerbs, DelayIsBounded) {
  sleeps.clear();
  Mmi_SetSleepForTest(&RecordSleep);
  Run("DELAY 5");
  Run("DELAY 5000");
  Run("DELAY 250");
  Run("DELAY 10 20");
  // 5 is raised to 10, 5000 is cut to 1000 and 250 passes unchanged. The line with two numbers
  // adds no entry, so it does not pause at all.
  EXPECT_EQ(sleeps, (std::vector<int>{10, 1000, 250}));
}

TEST_F(MmiVerbs, SaveAndLoadDatabase) {
  Run("SET GROUP 6");
  Run("SAVE DATABASE");
  // Changes the value in memory after the save; without this step the test would pass even if LOAD
  // did nothing.
  Run("SET GROUP 2");
  Run("LOAD DATABASE");
  EXPECT_EQ(Db_GetScanGroup(), 6);
}

}  // namespace
