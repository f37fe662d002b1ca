// The MMI radio and tuner verbs: bytes on pseudo-terminal ports, RTS
// timelines and the console lines.
#include <gtest/gtest.h>

#include "core/events.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_radio.h"
#include "../../radio/radio_fixture.h"

namespace {

using B = std::vector<uint8_t>;

class MmiRadioTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    OpenCatOnPty(cat);
    MakeChannel(1, 7102000, 1, 7102000, 1);
    Db_SetCurrentChannel(1);
  }
  int Run(int (*verb)(char**, int), std::vector<std::string> words) {
    std::vector<char*> p;
    for (auto& w : words) p.push_back(w.data());
    return verb(p.data(), static_cast<int>(p.size()));
  }
  // One line through the interpreter, as typed.
  void Line(const std::string& text) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    Mmi_ExecuteLine(buf.data());
  }
  // What the tuner got; the queue is then free for the next command, as
  // when the tuner has answered.
  B TunerSent(int ms = 50) {
    B got = tuner.ReadFromStation(ms);
    Atu_Queue().Reset();
    return got;
  }
  bool Printed(const std::string& text) { return Display_GetEventText().find(text) != std::string::npos; }
  void OpenTuner() {
    ASSERT_TRUE(tuner.Open());
    Serial_SetPortPath(7, tuner.path.c_str());
    ASSERT_TRUE(At200_OpenPort(7));
  }
  PtyPair cat;
  PtyPair tuner;
};

TEST_F(MmiRadioTest, RadcmdTerminatorsAndWordCounts) {
  struct Case {
    std::vector<std::string> words;
    int error;
    std::string sent;
  } cases[] = {
      {{"RADCMD", "FA00014070000;"}, 0, "FA00014070000;"},
      {{"RADCMD", "ID", "CR1"}, 0, "ID\r"},
      {{"RADCMD", "A", "B", "C", "CR2"}, 0, "A B C\r\r"},
      {{"RADCMD", "A", "LF"}, 0, "A LF"},  // ambiguous: not a terminator
      {{"RADCMD", "X", "LFCR"}, 0, "X\n\r"},
      {{"RADCMD"}, 2, ""},
      {{"RADCMD", "A", "B", "C", "D", "E"}, 5, ""},
      {{"RADCMD", "A", "B", "C", "D", "CR2"}, 5, ""},
  };
  for (const Case& c : cases) {
    Radio_CatQueue().Reset();
    EXPECT_EQ(Run(Mmi_SendRadioCommand, c.words), c.error);
    EXPECT_EQ(Bytes(cat.ReadFromStation(50)), c.sent) << c.words.size();
  }
  EXPECT_NE(Display_GetEventText().find("[MMI CHANGE: Sent radio command ID CR1]\n"), std::string::npos);
}

TEST_F(MmiRadioTest, RadcmdLongerThanTheSlotIsRefused) {
  EXPECT_EQ(Run(Mmi_SendRadioCommand, {"RADCMD", std::string(50, 'X')}), 0);
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), "");
  EXPECT_NE(Display_GetEventText().find("MMI ERROR"), std::string::npos);
  EXPECT_EQ(Display_GetEventText().find("MMI CHANGE"), std::string::npos);
}

TEST_F(MmiRadioTest, HexRadcmd) {
  EXPECT_EQ(Run(Mmi_SendHexRadioCommand, {"HEXRADCMD", "FE", "FE", "66", "E0", "03", "FD"}), 0);
  EXPECT_EQ(cat.ReadFromStation(50), (B{0xFE, 0xFE, 0x66, 0xE0, 0x03, 0xFD}));
  Radio_CatQueue().Reset();
  EXPECT_EQ(Run(Mmi_SendHexRadioCommand, {"HEXRADCMD", "fe", "7", "0"}), 0);
  EXPECT_EQ(cat.ReadFromStation(50), (B{0xFE, 0x07, 0x00}));
  // A word that is no byte: nothing of the command is sent.
  Radio_CatQueue().Reset();
  for (const char* bad : {"ZZ", "1FF", "0x12", "-1"}) {
    Display_ResetForTest();
    EXPECT_EQ(Run(Mmi_SendHexRadioCommand, {"HEXRADCMD", "FE", bad}), 0) << bad;
    EXPECT_EQ(cat.ReadFromStation(30), B{}) << bad;
    EXPECT_EQ(Display_GetEventText().find("Sent"), std::string::npos) << bad;
  }
  EXPECT_EQ(Run(Mmi_SendHexRadioCommand, {"HEXRADCMD"}), 2);
  EXPECT_EQ(Run(Mmi_SendHexRadioCommand, std::vector<std::string>(32, "01")), 5);
}

TEST_F(MmiRadioTest, LdgWithClosedPortDoesNothing) {
  Observe();
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "AUTO"}), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Display_GetEventText().find("AT-200PC"), std::string::npos);
}

TEST_F(MmiRadioTest, LdgAutoPulsesTwiceAndSends) {
  OpenTuner();
  Observe();
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "AUTO"}), 0);
  EXPECT_EQ(tuner.ReadFromStation(50), B{0x3A});
  EXPECT_EQ(Log(), "pause 15; pause 50; pause 15; pause 15; pause 100");
  EXPECT_NE(Display_GetEventText().find("[MMI CHANGE: AT-200PC set to Tuner Mode = Automatic]\n"),
            std::string::npos);
}

TEST_F(MmiRadioTest, LdgFrequency) {
  OpenTuner();
  Observe();
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "FREQ", "14100000"}), 0);
  EXPECT_EQ(tuner.ReadFromStation(50), (B{0x43, 0x05, 0xAC}));
  EXPECT_NE(Display_GetEventText().find("[MMI CHANGE: AT-200PC Memory to 14100000 khz]\n"), std::string::npos);
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "FREQ", "1000000"}), 0);
  EXPECT_EQ(tuner.ReadFromStation(50), B{});
  EXPECT_NE(Display_GetEventText().find("[MMI ERROR: AT-200PC does not support frequency 1000000 khz]\n"),
            std::string::npos);
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "FREQ"}), 2);
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG"}), 2);
}

TEST_F(MmiRadioTest, LdgUnknownWordPulsesOnce) {
  OpenTuner();
  Observe();
  EXPECT_EQ(Run(Mmi_TunerCommand, {"LDG", "XYZ"}), 0);
  EXPECT_EQ(Log(), "pause 15; pause 50");
  EXPECT_EQ(tuner.ReadFromStation(50), B{});
}

// ---- The same verbs reached through the interpreter ----

TEST_F(MmiRadioTest, LinesReachTheTunerVerb) {
  OpenTuner();
  Observe();
  Line("LDG FREQ 14100000");
  EXPECT_EQ(TunerSent(), (B{0x43, 0x05, 0xAC}));
  EXPECT_TRUE(Printed("[MMI CHANGE: AT-200PC Memory to 14100000 khz]\n"));
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_NONE);
  Line("ldg auto");  // upper-cased by the interpreter
  EXPECT_EQ(TunerSent(), B{0x3A});
  Line("LDG VSWR17");
  EXPECT_EQ(TunerSent(), B{0x35});
}

// Tuner commands typed one after the other go through the tuner's paced queue:
// the tuner answers nothing that releases a command, so the next goes out when
// the 50 ms of the one before have run out (AUTO 3A, BYPASS 2C, ANT1 0A).
TEST_F(MmiRadioTest, TunerLinesTypedTogetherGoOutFiftyMillisecondsApart) {
  OpenTuner();
  Observe();
  Line("LDG AUTO");
  Line("LDG BYPASS");
  Line("LDG ANT1");
  EXPECT_EQ(tuner.ReadFromStation(50), B{0x3A});
  EXPECT_EQ(Atu_Queue().Waiting(), 3);
  Atu_OnQueueTimer(EV_ATU_TIMEOUT);
  EXPECT_EQ(tuner.ReadFromStation(50), B{0x2C});
  Atu_OnQueueTimer(EV_ATU_TIMEOUT);
  EXPECT_EQ(tuner.ReadFromStation(50), B{0x0A});
  Atu_OnQueueTimer(EV_ATU_TIMEOUT);
  EXPECT_EQ(tuner.ReadFromStation(30), B{});
  EXPECT_EQ(Atu_Queue().Waiting(), 0);
}

TEST_F(MmiRadioTest, LdgFreqWithoutAFrequencyReportsTheMissingWord) {
  OpenTuner();
  Observe();
  Line("LDG FREQ");
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_NOT_ENOUGH_PARAMETERS);
  EXPECT_TRUE(Printed("NOT ENOUGH PARAMETERS"));
  EXPECT_EQ(TunerSent(), B{});
  EXPECT_EQ(Log(), "pause 15; pause 50");  // the wake-up pulse only
}

TEST_F(MmiRadioTest, TunerWordsAreLookedUpInTheWholeKeywordTable) {
  OpenTuner();
  Observe();
  // "ST" abbreviates STORE among the tuner words but is ambiguous in the
  // language (STOP, START, STATUS): it sends nothing and is no error.
  // "LO" is LOZ or LOAD, "B" BYPASS or BELLS or BROADCAST.
  for (const char* line : {"LDG ST", "LDG LO", "LDG B", "LDG STOP"}) {
    ClearLog();
    Line(line);
    EXPECT_EQ(TunerSent(30), B{}) << line;
    EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_NONE) << line;
    EXPECT_EQ(Log(), "pause 15; pause 50") << line;
  }
  // An abbreviation that fits one keyword of the language is that keyword.
  Line("LDG FULLT");
  EXPECT_EQ(TunerSent(), B{0x06});
  Line("LDG STOR");
  EXPECT_EQ(TunerSent(), B{0x2E});
}

TEST_F(MmiRadioTest, HexRadcmdNamesTheByteAndTheRule) {
  Line("HEXRADCMD FE ZZ");
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_SYNTAX);
  EXPECT_EQ(Bytes(cat.ReadFromStation(30)), "");
  EXPECT_TRUE(Printed("SYNTAX ERROR -ZZ-: A BYTE IS ONE OR TWO HEXADECIMAL DIGITS, 0 TO FF\n"))
      << Display_GetEventText();
}

TEST_F(MmiRadioTest, RadioCommandsOnAClosedPortSayNothingWasSent) {
  CatPort.Close();
  Display_ResetForTest();
  Line("RADCMD FA;");
  Line("HEXRADCMD FE FE 66 E0 03 FD");
  const std::string text = Display_GetEventText();
  EXPECT_EQ(text.find("Sent"), std::string::npos) << text;
  const std::string line = "[MMI ERROR: radio CAT port not open, nothing sent]\n";
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  EXPECT_EQ(n, 2u) << text;
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

TEST_F(MmiRadioTest, RadcmdLinesThroughTheInterpreter) {
  Line("RADCMD fa00014070000;");
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), "FA00014070000;");
  Radio_CatQueue().Reset();
  Line("RADCMD \"fa;\" CR1");
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), "fa;\r");
  EXPECT_TRUE(Printed("[MMI CHANGE: Sent radio command fa; CR1]\n"));
  Radio_CatQueue().Reset();
  Line("HEXRADCMD FE FE 66 E0 03 FD");
  EXPECT_EQ(cat.ReadFromStation(50), (B{0xFE, 0xFE, 0x66, 0xE0, 0x03, 0xFD}));
  Line("RADCMD A B C D CR2");
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_TOO_MANY_PARAMETERS);
  Line("HEXRADCMD");
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_NOT_ENOUGH_PARAMETERS);
}

TEST_F(MmiRadioTest, RadcmdLongerThanTheSlotIsRefusedThroughTheInterpreter) {
  // 49 bytes fit one radio queue slot; 50 do not, terminator included.
  Line("RADCMD " + std::string(49, 'X'));
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), std::string(49, 'X'));
  Radio_CatQueue().Reset();
  Display_ResetForTest();
  Line("RADCMD " + std::string(48, 'Y') + " CR2");
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), "");
  EXPECT_TRUE(Printed("[MMI ERROR: radio command longer than 49 characters not sent]\n"));
  EXPECT_FALSE(Printed("MMI CHANGE"));
  Display_ResetForTest();
  Line("RADCMD \"" + std::string(79, 'z') + "\"");
  EXPECT_EQ(Bytes(cat.ReadFromStation(50)), "");
  EXPECT_TRUE(Printed("MMI ERROR"));
}

}  // namespace
