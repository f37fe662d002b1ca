// The MMI radio and tuner verbs: bytes on pseudo-terminal ports, RTS
// timelines and the console lines.
#include <gtest/gtest.h>

#include "core/pending.h"
#include "radio_fixture.h"

namespace {

using B = std::vector<uint8_t>;

// Hands word lists to the MMI verbs, with the verb's own name as word 0, and checks the return
// code, the bytes on the port and the console text. Code 2 means too few words and 5 too many. A
// command refused for its content, such as an unsupported frequency, still returns 0 and shows
// only as an MMI ERROR line.
class MmiRadioTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    OpenCatOnPty(cat);
    MakeChannel(1, 7102000, 1, 7102000, 1);
    Db_SetCurrentChannel(1);
  }
  // The words are taken by value, so the verb gets writable pointers into a copy that lives until
  // it returns.
  int Run(int (*verb)(char**, int), std::vector<std::string> words) {
    std::vector<char*> p;
    for (auto& w : words) p.push_back(w.data());
    return verb(p.data(), static_cast<int>(p.size()));
  }
  // The tuner has port 7 to itself, so its bytes do not mix with those on CAT port 3.
  void OpenTuner() {
    ASSERT_TRUE(tuner.Open());
    Serial_SetPortPath(7, tuner.path.c_str());
    ASSERT_TRUE(At200_OpenPort(7));
  }
  PtyPair cat;
  PtyPair tuner;
};

TEST_F(MmiRadioTest, RadcmdTerminatorsAndWordCounts) {
  // The keyword and the terminator both count as words: A B C CR2 makes five and passes, A B C D
  // CR2 makes six and gives error 5.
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
    // Nothing answers on the pseudo-terminal, so without the reset the previous command would keep
    // the next one waiting in the queue.
    Radio_CatQueue().Reset();
    EXPECT_EQ(Run(Mmi_SendRadioCommand, c.words), c.error);
    EXPECT_EQ(Bytes(cat.ReadFromStation(50)), c.sent) << c.words.size();
  }
  // The console shows the words as typed, CR1 included, not the carriage return that was sent.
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
  // Only the low byte of 1FF is kept, a 0x prefix is accepted, and ZZ reads as zero but is still
  // sent.
  EXPECT_EQ(Run(Mmi_SendHexRadioCommand, {"HEXRADCMD", "1FF", "0x12", "ZZ"}), 0);
  EXPECT_EQ(cat.ReadFromStation(50), (B{0xFF, 0x12, 0x00}));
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
  // The first two pauses belong to the pulse that an unknown word gives too; the next two are the
  // second pulse.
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
  // An unsupported frequency sends no bytes, yet the verb returns 0.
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
  // The first pulse goes out even though the word matches no command; the second pulse and the
  // bytes do not follow.
  EXPECT_EQ(Log(), "pause 15; pause 50");
  EXPECT_EQ(tuner.ReadFromStation(50), B{});
}

}  // namespace
