// The remote-control line protocol on its own: each command's reply and what
// it did, with the engine behind the hooks replaced by a recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/db/db_image.h"
#include "core/display/display.h"
#include "datalink/remote.h"

namespace {

// The hook lambdas capture nothing, so what they record and what they answer has to live at
// namespace scope. Entries stay in call order, and the expectations compare whole lists, so a hook
// called too early, twice or not at all makes a test fail.
std::vector<std::string> g_calls;
// Two separate answers, because DISCONNECT tells three states apart: no link at all, a link that
// is not quiet, and a link that is quiet.
int g_linkedAndQuiet = 0;
int g_anyLink = 0;

// Leaves lineError unset; a CMD line is still answered "OK" without it. The test that needs a
// refusing MMI adds that hook to its own copy.
RemoteHooks RecordingHooks() {
  RemoteHooks h;
  // The brackets make blanks visible: "CMD LIST OWN" arrives as "mmi[ LIST OWN]", with the blank
  // after the verb still in front.
  h.executeLine = [](char *line) { g_calls.push_back(std::string("mmi[") + line + "]"); };
  h.callAddress = [](const char *a, const char *amd) {
    g_calls.push_back(std::string("call ") + a + " [" + amd + "]");
    return 1;
  };
  h.callOne = [](const char *a, const char *amd) {
    g_calls.push_back(std::string("link ") + a + " [" + amd + "]");
    return 1;
  };
  h.clearAddress = [](const char *a, const char *amd) {
    g_calls.push_back(std::string("clear ") + a + " [" + amd + "]");
    return 1;
  };
  h.isLinkedAndQuiet = [] { return g_linkedAndQuiet; };
  h.anyLink = [] { return g_anyLink; };
  h.setTerminatorThisIs = [] { g_calls.push_back("THIS IS"); };
  h.setTerminatorThisWas = [] { g_calls.push_back("THIS WAS"); };
  // Port 9 plays a port that will not open. The call is recorded before the result is chosen, so a
  // failed open still leaves "com 9" in the list, while a port number refused by the parser leaves
  // nothing.
  h.openCatPort = [](int port) {
    g_calls.push_back("com " + std::to_string(port));
    return port == 9 ? -1 : 0;
  };
  return h;
}

class RemoteProtocol : public ::testing::Test {
 protected:
  // The recorder's globals outlive a test, so they are cleared here along with the modules' own
  // state; otherwise one test's calls or link state would show up in the next.
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    Remote_ResetForTest();
    Remote_SetHooks(RecordingHooks());
    g_calls.clear();
    g_linkedAndQuiet = 0;
    g_anyLink = 0;
  }
  void TearDown() override {
    Remote_ResetForTest();
    Db_ResetForTest();
  }
  // Swapping empties the recorder while returning its contents, so each check sees only the calls
  // made since the previous Take().
  std::vector<std::string> Take() {
    std::vector<std::string> c;
    c.swap(g_calls);
    return c;
  }
};

using Calls = std::vector<std::string>;

TEST_F(RemoteProtocol, AmdWhileNotLinkedRidesOnTheNextThisIsCallOnly) {
  EXPECT_EQ(Remote_ParseCommand("AMD:HELLO\n"), "OK\n");
  EXPECT_EQ(Remote_GetPendingAmd(), "HELLO");
  EXPECT_EQ(Take(), Calls{});
  EXPECT_EQ(Remote_ParseCommand("CALLTI:ALPHA\n"), "OK\n");
  // The terminator has to be set before the call goes out, and the list's order checks that. The
  // call also uses up the pending text, which is why BRAVO gets an empty one below.
  EXPECT_EQ(Take(), (Calls{"THIS IS", "call ALPHA [HELLO]"}));
  EXPECT_EQ(Remote_GetCurrentAddress(), "ALPHA");
  EXPECT_EQ(Remote_ParseCommand("CALLTI:BRAVO\r\n"), "OK\n");
  EXPECT_EQ(Take(), (Calls{"THIS IS", "call BRAVO []"}));
  EXPECT_EQ(Remote_GetCurrentAddress(), "BRAVO");
}

TEST_F(RemoteProtocol, ThisWasCallKeepsTheAmdPending) {
  EXPECT_EQ(Remote_ParseCommand("AMD:meet at 10\n"), "OK\n");
  EXPECT_EQ(Remote_ParseCommand("CALLTW:ALPHA\n"), "OK\n");
  // The text was sent in lower case and is folded to upper case when stored.
  EXPECT_EQ(Take(), (Calls{"THIS WAS", "call ALPHA [MEET AT 10]"}));
  EXPECT_EQ(Remote_GetPendingAmd(), "MEET AT 10");
}

TEST_F(RemoteProtocol, StarCallsTheAllcallAddress) {
  EXPECT_EQ(Remote_ParseCommand("CALLTI:*\n"), "OK\n");
  EXPECT_EQ(Take(), (Calls{"THIS IS", "call @?@ []"}));
  EXPECT_EQ(Remote_GetCurrentAddress(), "@?@");
}

TEST_F(RemoteProtocol, AmdWhileLinkedGoesOutAtOnce) {
  // This call makes ALPHA the current address, which is where the AMD goes once linked; Take()
  // then drops its records so that only the AMD's own remain.
  Remote_ParseCommand("CALLTI:ALPHA\n");
  Take();
  g_linkedAndQuiet = 1;
  EXPECT_EQ(Remote_ParseCommand("AMD:QSL\n"), "OK\n");
  // An AMD over a link uses callOne, not callAddress, and sets no terminator.
  EXPECT_EQ(Take(), (Calls{"link ALPHA [QSL]"}));
  EXPECT_EQ(Remote_GetPendingAmd(), "");
}

TEST_F(RemoteProtocol, CallAddressesAreStrippedAndValidated) {
  struct Case {
    const char *line;
    const char *reply;
  } cases[] = {
      {"CALLTI:  ALPHA \t\r\n", "OK\n"},
      {"CALLTW:ALPHA\n", "OK\n"},
      {"CALLTI:\n", "ERROR\n"},
      {"CALLTI:al pha\n", "ERROR\n"},
      {"CALLTI:alpha\n", "ERROR\n"},
      {"CALLTI:ABCDEFGHIJKLMNOP\n", "ERROR\n"},  // 16 characters
      {"CALLTI:ABCDEFGHIJKLMNO\n", "OK\n"},      // 15
      {"CALLTW:A;B\n", "ERROR\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Remote_ParseCommand(c.line), c.reply) << c.line;
  const Calls calls = Take();
  // Each of the three accepted lines records two entries, terminator and call, which makes 6. The
  // refused lines add nothing, not even a terminator, so the calls sit at indexes 1, 3 and 5.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[1], "call ALPHA []");
  EXPECT_EQ(calls[5], "call ABCDEFGHIJKLMNO []");
}

TEST_F(RemoteProtocol, AmdTextIsBounded) {
  EXPECT_EQ(Remote_ParseCommand("AMD:" + std::string(99, 'A') + "\n"), "OK\n");
  EXPECT_EQ(Remote_GetPendingAmd(), std::string(99, 'A'));
  EXPECT_EQ(Remote_ParseCommand("AMD:" + std::string(100, 'B') + "\n"), "ERROR\n");
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, \x01B would be the single character 0x1B.
  EXPECT_EQ(Remote_ParseCommand("AMD:A\x01" "B\n"), "ERROR\n");
  EXPECT_EQ(Remote_ParseCommand("AMD:a{b}\n"), "ERROR\n");  // outside the ALE character set
  // Refused text leaves the earlier pending text as it was, neither cleared nor cut short.
  EXPECT_EQ(Remote_GetPendingAmd(), std::string(99, 'A'));
}

TEST_F(RemoteProtocol, RadioPortDisconnectAndMmiLines) {
  EXPECT_EQ(Remote_ParseCommand("COM3\n"), "OK\n");
  EXPECT_EQ(Remote_ParseCommand("COM9\n"), "ERROR\n");  // the port would not open
  EXPECT_EQ(Remote_ParseCommand("COMX\n"), "ERROR\n");
  EXPECT_EQ(Remote_ParseCommand("COM0\n"), "ERROR\n");
  // Nothing linked: nothing to clear, "OK".
  EXPECT_EQ(Remote_ParseCommand("DISCONNECT\r\n"), "OK\n");
  // Linked, but the clear would be dropped now (not quiet): refused.
  g_anyLink = 1;
  EXPECT_EQ(Remote_ParseCommand("DISCONNECT\r\n"), "ERROR\n");
  g_linkedAndQuiet = 1;
  EXPECT_EQ(Remote_ParseCommand("DISCONNECT\r\n"), "OK\n");
  EXPECT_EQ(Remote_ParseCommand("CMD LIST OWN\r\n"), "OK\n");
  // Three DISCONNECT lines give only one clear: the unlinked one has nothing to do and the refused
  // one stops before the hook. COMX and COM0 never reach openCatPort.
  EXPECT_EQ(Take(), (Calls{"com 3", "com 9", "clear @?@ []", "mmi[ LIST OWN]"}));
}

TEST_F(RemoteProtocol, SettingsReachTheDatabase) {
  EXPECT_EQ(Remote_ParseCommand("LINKTIMEOUT:45\n"), "OK\n");
  EXPECT_EQ(Db_GetTwa(), 45);
  EXPECT_EQ(Remote_ParseCommand("LINKTIMEOUT:0\n"), "OK\n");
  // Zero is not stored as it stands: it becomes 10000.
  EXPECT_EQ(Db_GetTwa(), 10000);
  EXPECT_EQ(Remote_ParseCommand("LINKTIMEOUT:soon\n"), "ERROR\n");
  EXPECT_EQ(Db_GetTwa(), 10000);

  EXPECT_EQ(Remote_ParseCommand("RXAUTOFILL:1\n"), "OK\n");
  EXPECT_EQ(Db_IsRxAutoFill(), 1);
  EXPECT_EQ(Remote_ParseCommand("RXAUTOFILL:0\r\n"), "OK\n");
  EXPECT_EQ(Db_IsRxAutoFill(), 0);
  EXPECT_EQ(Remote_ParseCommand("RXAUTOFILL:2\n"), "ERROR\n");

  EXPECT_EQ(Remote_ParseCommand("TXSILENT:1\n"), "OK\n");
  EXPECT_EQ(Db_GetChannel(1)->usage, 0);
  EXPECT_EQ(Db_GetChannel(100)->usage, 0);
  EXPECT_EQ(Remote_ParseCommand("TXSILENT:0\n"), "OK\n");
  EXPECT_EQ(Db_GetChannel(1)->usage, 3);
  EXPECT_EQ(Db_GetChannel(100)->usage, 3);

  EXPECT_EQ(Remote_ParseCommand("WAITRX:3\n"), "OK\n");
  // The command takes seconds and the table holds milliseconds, so 3 becomes 3000. Entries 0 and
  // 999 are both checked because the setting goes to the whole table, not to one address.
  EXPECT_EQ(Db_GetOtherAddress(0)->twrMs, 3000);
  EXPECT_EQ(Db_GetOtherAddress(999)->twrMs, 3000);
  EXPECT_EQ(Remote_ParseCommand("WAITRX:-1\n"), "ERROR\n");
  EXPECT_EQ(Db_GetOtherAddress(0)->twrMs, 3000);
}

TEST_F(RemoteProtocol, SelfTakesOnlyAValidSlotAndAddress) {
  EXPECT_EQ(Remote_ParseCommand("SELF01:ALPHA\r\n"), "OK\n");
  ASSERT_NE(Db_GetOwnAddress(1), nullptr);
  EXPECT_EQ(Db_GetOwnAddress(1)->inUse, 1);
  EXPECT_STREQ(Db_GetOwnAddress(1)->name, "ALPHA");
  // The station's own address follows the last accepted SELF line: ALPHA here, BRAVO after slot 19
  // is set, and still BRAVO after all the refused lines.
  EXPECT_STREQ(Db_GetMyAddress(), "ALPHA");
  EXPECT_EQ(Remote_ParseCommand("SELF19:BRAVO\n"), "OK\n");
  EXPECT_STREQ(Db_GetOwnAddress(19)->name, "BRAVO");
  // The slot must be exactly two digits and at most 19, and the address must pass the same checks
  // as a call's: not empty, no lower case, no blank inside.
  for (const char *bad : {"SELF20:CHARLIE\n", "SELF99:CHARLIE\n", "SELF1:CHARLIE\n", "SELFAB:CHARLIE\n",
                          "SELF02:\n", "SELF02:charlie\n", "SELF02:CHARLIE DELTA\n", "SELF\n"})
    EXPECT_EQ(Remote_ParseCommand(bad), "ERROR\n") << bad;
  EXPECT_EQ(Db_GetOwnAddress(2)->inUse, 0);
  EXPECT_STREQ(Db_GetMyAddress(), "BRAVO");
}

TEST_F(RemoteProtocol, AcknowledgedVerbsAndTheRest) {
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"CH1\n", "OK\n"},
      {"ERASE:ALL\n", "OK\n"},
      {"FI\n", "OK\n"},
      {"FR 7000\n", "OK\n"},
      {"GR\n", "OK\n"},
      {"LQA\n", "OK\n"},
      {"CONNECTPLOVER:WREN\r\n", "READY\n"},
      // The reply ends at its colon: control programs match it whole.
      {"CONNECTPLOVER:ROBIN\n", "ERROR Command not supported:\n"},
      {"HELLO\n", "ERROR Command not supported:\n"},
      {"amd:x\r\n", "ERROR Command not supported:\n"},  // verbs are upper case
      {"BELL\x07\n", "ERROR Command not supported:\n"},
      {std::string(60, 'Q') + "\n", "ERROR Command not supported:\n"},
      {"\n", "ERROR Command not supported:\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Remote_ParseCommand(c.line), c.reply) << c.line;
  // None of these lines reaches a hook, including the verbs answered with "OK" or "READY".
  EXPECT_EQ(Take(), Calls{});
}

// CMD answers with what the MMI line printed, then OK, or ERROR when the MMI
// refused the line.
TEST_F(RemoteProtocol, CmdRepliesWithTheLinesOutputAndItsVerdict) {
  RemoteHooks h = RecordingHooks();
  // Static, so that the lambdas can use it without a capture.
  static int error = 0;
  h.executeLine = [](char *line) {
    Display_Print("FIRST %s\n", line);
    Display_Print("SECOND\n");
    error = std::string(line) == " BOGUS" ? 1 : 0;
  };
  h.lineError = [] { return error; };
  Remote_SetHooks(h);
  // With the echo on, the empty TakeEcho below shows that captured output was kept out of it, not
  // that the echo was off.
  Display_EnableEcho();
  // Two blanks follow FIRST: one from the format, one from the command line itself.
  EXPECT_EQ(Remote_RunLine("CMD STATUS\n"), (std::vector<std::string>{"FIRST  STATUS\n", "SECOND\n", "OK\n"}));
  EXPECT_EQ(Remote_RunLine("CMD BOGUS\r"), (std::vector<std::string>{"FIRST  BOGUS\n", "SECOND\n", "ERROR\n"}));
  // The console shows it as ever; the echo does not repeat it.
  EXPECT_NE(Display_GetEventText().find("FIRST  BOGUS\n"), std::string::npos);
  std::string echoed;
  EXPECT_FALSE(Display_TakeEcho(&echoed)) << echoed;
  // A listing longer than the capture holds is cut, and says so.
  h.executeLine = [](char *) {
    // The BOGUS line left this at 1; without the reset the listing would end in "ERROR".
    error = 0;
    for (int i = 0; i < 2000; ++i) Display_Print("%s\n", std::string(99, 'L').c_str());
  };
  Remote_SetHooks(h);
  const std::vector<std::string> reply = Remote_RunLine("CMD LIST\n");
  // Every printed line is 100 bytes with its line feed, so 65536 bytes hold 655 whole lines; the
  // cut notice and the verdict bring the reply to 657.
  ASSERT_EQ(reply.size(), kDisplayCaptureBytes / 100 + 2);
  EXPECT_EQ(reply[reply.size() - 2], "* OUTPUT CUT AFTER 65536 CHARACTERS\n");
  EXPECT_EQ(reply.back(), "OK\n");
}

TEST_F(RemoteProtocol, CommandsWhoseHookIsMissingFail) {
  Remote_SetHooks(RemoteHooks{});
  // DISCONNECT fails here although nothing is linked: without its hooks it cannot tell, so it does
  // not answer "OK".
  for (const char *line : {"CMD LIST\n", "CALLTI:ALPHA\n", "DISCONNECT\n", "COM1\n"})
    EXPECT_EQ(Remote_ParseCommand(line), "ERROR\n") << line;
}

// Lines as the reader hands them on: "" stands for a discarded long line.
std::vector<std::string> Lines(const std::vector<std::string> &pieces) {
  // One reader takes all the pieces, since it carries an unfinished line from one Feed to the
  // next. A real line keeps its terminator, so even a blank one arrives as "\n" or "\r" and cannot
  // be mistaken for the "" of a discarded line.
  RemoteLineReader reader;
  std::vector<std::string> out;
  for (const std::string &p : pieces) reader.Feed(p.data(), p.size(), [&](const std::string &l) { out.push_back(l); });
  return out;
}

// CR, LF and CR LF each end a line, also when a CR LF is split.
TEST(RemoteLines, LinesEndAtCrLfOrCrLfAcrossPieces) {
  EXPECT_EQ(Lines({"AB\nCD\r\n"}), (std::vector<std::string>{"AB\n", "CD\r"}));
  // The trailing X has no line end yet, so it stays in the reader and is not handed on.
  EXPECT_EQ(Lines({"CAL", "LTI:A", "\nX"}), (std::vector<std::string>{"CALLTI:A\n"}));
  EXPECT_EQ(Lines({"GR\rLQA\rCH\n"}), (std::vector<std::string>{"GR\r", "LQA\r", "CH\n"}));
  // A line feed is swallowed only directly after a carriage return, even in the next piece. The
  // last piece starts with a second carriage return, which ends a blank line of its own.
  EXPECT_EQ(Lines({"GR\r", "\nLQA\r", "\r\n"}), (std::vector<std::string>{"GR\r", "LQA\r", "\r"}));
  EXPECT_EQ(Lines({"\n\n"}), (std::vector<std::string>{"\n", "\n"}));
}

TEST(RemoteLines, LongestLineIs179CharactersWithItsLineFeed) {
  const std::string longest(178, 'A');
  EXPECT_EQ(Lines({longest + "\n"}), (std::vector<std::string>{longest + "\n"}));
  // One more character: the line is dropped whole, up to its line feed, and
  // the next line is read as usual.
  EXPECT_EQ(Lines({std::string(179, 'A') + "\nGR\n"}), (std::vector<std::string>{"", "GR\n"}));
  // 300 characters over two pieces still give a single "", and the line after them is read
  // normally.
  EXPECT_EQ(Lines({std::string(150, 'A'), std::string(150, 'B'), "\n", "LQA\n"}),
            (std::vector<std::string>{"", "LQA\n"}));
}
}  // namespace
