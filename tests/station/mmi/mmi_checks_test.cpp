// ADD and SET refuse what they cannot use: each bad word is named with what
// it should have been, on a line of its own, and nothing is added, posted or
// changed. The expected lines are written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "mmi_test_util.h"

namespace {

// Each test starts with one own address, one other address and one channel. Lines that name K1ABC,
// W1AW or channel 1 are therefore right up to the word under test, and the error falls on that
// word.
class MmiChecks : public mmitest::MmiTest {
 protected:
  void SetUp() override {
    mmitest::MmiTest::SetUp();
    Run("ADD OWN K1ABC");
    Run("ADD OTHER W1AW");
    // Fields not set below are zero.
    ChannelRecord rec{};
    rec.rxFrequency = rec.txFrequency = 7100000;
    rec.rxMode = rec.txMode = 1;
    rec.scanGroups = 1;
    rec.usage = 3;
    // Stored directly and not through ADD CHANNELS, which would post an event: the channel exists
    // at once, and no event is left over to upset the checks that nothing was posted.
    ASSERT_NE(Db_AddChannel(&rec), nullptr);
    ASSERT_EQ(Output(), "");
  }
  // Everything a line could change: the settings, the books, the channels.
  std::vector<char> Snapshot() {
    // The raw bytes of all the records are joined in a fixed order, so two snapshots are equal
    // only if no byte of them changed. A new table that a command can change must be added here,
    // or the test will not notice changes to it.
    std::vector<char> all;
    auto add = [&](const void *p, size_t n) {
      const char *c = static_cast<const char *>(p);
      all.insert(all.end(), c, c + n);
    };
    add(Db_GetConfig(), sizeof(ConfigRecord));
    // The three address books are read as whole arrays from the pointer to their first record,
    // while the channels below are fetched one at a time.
    add(Db_GetOwnAddressTable(), sizeof(OwnAddressRecord) * kDbOwnCount);
    add(Db_GetOtherAddressTable(), sizeof(OtherAddressRecord) * kDbOtherCount);
    add(Db_GetNetTable(), sizeof(NetAddressRecord) * kDbNetCount);
    for (int c = 0; c < kDbChannelCount; ++c) add(Db_GetChannel(c), sizeof(ChannelRecord));
    return all;
  }
};

// A line as typed and the exact text it must print, line end included.
struct BadLine {
  std::string line;
  std::string printed;
};

// These endings are shared by several cases and follow the quoted bad word: "SYNTAX ERROR -ABC-"
// plus this one gives the full line. They are written out here and not taken from the program, so
// a changed wording fails the test.
const std::string kFrequency = ": FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000\n";
const std::string kModes = ": MODE IS ONE OF LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R\n";
// The length limit is tried with the 16 letters A to P, one more than allowed.
const std::string kAddress = ": AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?\n";
const std::string kExtra = ": MORE WORDS THAN THIS COMMAND TAKES\n";

// In each case the words before the bad one are acceptable, so the message must name that word and
// the rule for its place. Several values lie just past a limit, such as 60000001 for a frequency,
// 65536 for the mask or 49 for the votes.
TEST_F(MmiChecks, BadAddAndSetArgumentsAreNamedAndChangeNothing) {
  // Unquoted words are printed in upper case, so abc is named as ABC, while quoted words keep
  // their case. That is why "usb" in quotes is refused although plain usb is taken. In --7100000-
  // the first hyphen belongs to the message and the second is the minus sign.
  const BadLine cases[] = {
      // Channels: the frequency in Hz, known modes, each numeric field.
      {"ADD CHANNELS abc", "SYNTAX ERROR -ABC-" + kFrequency},
      {"ADD CHANNELS 0", "SYNTAX ERROR -0-" + kFrequency},
      {"ADD CHANNELS 7100", "SYNTAX ERROR -7100-" + kFrequency},  // kHz typed for Hz
      {"ADD CHANNELS 7.1", "SYNTAX ERROR -7.1-" + kFrequency},
      {"ADD CHANNELS 7100000abc", "SYNTAX ERROR -7100000ABC-" + kFrequency},
      {"ADD CHANNELS 60000001", "SYNTAX ERROR -60000001-" + kFrequency},
      {"ADD CHANNELS -7100000", "SYNTAX ERROR --7100000-" + kFrequency},
      {"ADD CHANNELS 7100000 XYZ", "SYNTAX ERROR -XYZ-" + kModes},
      {"ADD CHANNELS 7100000 usb 7100000 \"usb\"", "SYNTAX ERROR -usb-" + kModes},
      {"ADD CHANNELS 7100000 USB 7100000x", "SYNTAX ERROR -7100000X-" + kFrequency},
      {"ADD CHANNELS 7100000 USB 7100000 USB 65536",
       "SYNTAX ERROR -65536-: SCAN GROUP MASK: A WHOLE NUMBER FROM 0 TO 65535\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 2", "SYNTAX ERROR -2-: USAGE (0 RX, 1 TX, 3 BOTH): 0, 1 OR 3\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 NOBODY",
       "SYNTAX ERROR -NOBODY-: SELF IS AN OWN ADDRESS (ADD OWN FIRST), OR - FOR NONE\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC X",
       "SYNTAX ERROR -X-: ANTENNA: A WHOLE NUMBER FROM 0 TO 999\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC 0 0 3",
       "SYNTAX ERROR -3-: USE (0 B, 1 V, 2 D): A WHOLE NUMBER FROM 0 TO 2\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC 0 0 0 5",
       "SYNTAX ERROR -5-: LP KEY SLOT: A WHOLE NUMBER FROM 0 TO 4\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC 0 0 0 0 0 101",
       "SYNTAX ERROR -101-: ASSOCIATED CHANNEL: A WHOLE NUMBER FROM 0 TO 100\n"},
      {"ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC 0 0 0 0 0 0 EXTRA", "SYNTAX ERROR -EXTRA-" + kExtra},
      // Addresses: the characters and the length, in every book.
      {"ADD OTHER CCC,7000000", "SYNTAX ERROR -CCC,7000000-" + kAddress},
      {"ADD OTHER ABCDEFGHIJKLMNOP", "SYNTAX ERROR -ABCDEFGHIJKLMNOP-" + kAddress},
      {"ADD OTHER \"k1abc\"", "SYNTAX ERROR -k1abc-" + kAddress},
      {"ADD OTHER N2B X 600", "SYNTAX ERROR -X-: TWR IN MS: A WHOLE NUMBER FROM 0 TO 60000\n"},
      {"ADD OTHER N2B 500 600 700", "SYNTAX ERROR -700-" + kExtra},
      {"ADD OWN CCC,1", "SYNTAX ERROR -CCC,1-" + kAddress},
      {"ADD OWN K2ABC K3ABC", "SYNTAX ERROR -K3ABC-" + kExtra},
      {"ADD OWN", "NOT ENOUGH PARAMETERS\n"},
      {"ADD NET NET1 K1ABC BAD!", "SYNTAX ERROR -BAD!-" + kAddress},
      // Settings: in range, a number, a word the setting knows.
      {"SET SERRORS 4", "SYNTAX ERROR -4-: SYNC ERRORS: A WHOLE NUMBER FROM 0 TO 3\n"},
      {"SET SVOTES 49", "SYNTAX ERROR -49-: SYNC VOTES: A WHOLE NUMBER FROM 0 TO 48\n"},
      {"SET FERRORS X", "SYNTAX ERROR -X-: FRAME ERRORS: A WHOLE NUMBER FROM 0 TO 3\n"},
      {"SET FVOTES 49", "SYNTAX ERROR -49-: FRAME VOTES: A WHOLE NUMBER FROM 0 TO 48\n"},
      {"SET GROUP 16", "SYNTAX ERROR -16-: SCAN GROUP: A WHOLE NUMBER FROM 0 TO 15\n"},
      {"SET GROUP 3 4", "SYNTAX ERROR -4-" + kExtra},
      {"SET PTTD 10ms", "SYNTAX ERROR -10MS-: PTT DELAY IN MS: A WHOLE NUMBER FROM 0 TO 10000\n"},
      {"SET INACTIVITY -5",
       "SYNTAX ERROR --5-: INACTIVITY TIME IN SECONDS (0 NO LIMIT): A WHOLE NUMBER FROM 0 TO 86400\n"},
      {"SET TXAL LOUD", "SYNTAX ERROR -LOUD-: AUDIO LEVEL IN PERCENT: A WHOLE NUMBER FROM 0 TO 100\n"},
      {"SET RXAL 101", "SYNTAX ERROR -101-: AUDIO LEVEL IN PERCENT: A WHOLE NUMBER FROM 0 TO 100\n"},
      {"SET CHANNELS RXFREQ 1 abc", "SYNTAX ERROR -ABC-" + kFrequency},
      {"SET CHANNELS TXFREQ 1 0", "SYNTAX ERROR -0-" + kFrequency},
      {"SET CHANNELS RXMODE 1 FAST", "SYNTAX ERROR -FAST-" + kModes},
      {"SET CHANNELS FOO 1 2", "SYNTAX ERROR -FOO-: GROUP, KEYS, SELF, RXMODE, TXMODE, RXFREQ OR TXFREQ\n"},
      {"SET CHANNELS GROUP X 1", "SYNTAX ERROR -X-: CHANNEL NUMBER: A WHOLE NUMBER FROM 0 TO 10100\n"},
      {"SET CHANNELS GROUP 1 1 1", "SYNTAX ERROR -1-" + kExtra},
      {"SET CHANNELS X", "SYNTAX ERROR -X-: CHANNEL NUMBER: A WHOLE NUMBER FROM 0 TO 10100\n"},
      {"SET OTHER W1AW BAD!", "SYNTAX ERROR -BAD!-" + kAddress},
      {"SET DTM MODE FAST", "SYNTAX ERROR -FAST-: MODE IS ARQ OR BROADCAST\n"},
      {"SET DTM FOO 1", "SYNTAX ERROR -FOO-: RETRIES OR MODE\n"},
      {"SET DBM RETRIES many", "SYNTAX ERROR -MANY-: RETRIES (0 GIVES 7): A WHOLE NUMBER FROM 0 TO 99\n"},
      {"SET TRANSMIT MAYBE", "SYNTAX ERROR -MAYBE-: ON OR OFF\n"},
      {"SET REPORT ADR BAD!", "SYNTAX ERROR -BAD!-" + kAddress},
      {"SET SOUNDING 30x", "SYNTAX ERROR -30X-: SOUNDING INTERVAL IN MINUTES: A WHOLE NUMBER FROM 1 TO 65535\n"},
      {"SET SOUNDING SOMETIMES", "SYNTAX ERROR -SOMETIMES-: MINUTES, OR OFF, TWS, TIS, RPT\n"},
  };
  for (const BadLine &c : cases) {
    // Taken anew for each line, so that a change is blamed on the line that made it and not on
    // those after it.
    const std::vector<char> before = Snapshot();
    Run(c.line);
    EXPECT_EQ(Output(), c.printed) << c.line;
    // rfind with start 0 matches only at the beginning of the text. It picks out ADD OWN without
    // an address, which lacks a word instead of having a wrong one; the other cases must leave the
    // syntax error.
    EXPECT_EQ(Mmi_GetLastError(), c.printed.rfind("NOT ENOUGH", 0) == 0 ? MMI_ERR_NOT_ENOUGH_PARAMETERS
                                                                         : MMI_ERR_SYNTAX)
        << c.line;
    // A channel that is added goes out as an event first, so the snapshot alone would not show one
    // that was wrongly accepted.
    EXPECT_TRUE(Posted().empty()) << c.line;
    // Compared inside EXPECT_TRUE so that a failure prints the line and not the bytes of both
    // snapshots.
    EXPECT_TRUE(Snapshot() == before) << c.line << ": something changed";
  }
}

// The same lines with good words are taken: the checks refuse only what is
// wrong.
TEST_F(MmiChecks, GoodArgumentsAreTaken) {
  // The lowest frequency allowed, with every later word left out.
  Run("ADD CHANNELS 100000");
  // The upper limits where the table above gives them: 60000000 Hz, mask 65535, antenna 999, use
  // 2, LP key slot 4 and associated channel 100. The hyphen stands for no self address.
  Run("ADD CHANNELS 60000000 LSB 60000000 USB 65535 0 - 999 999 2 4 255 100");
  Run("ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC");
  EXPECT_EQ(Output(), "");
  std::vector<ApiEvent *> posted = Posted();
  // One event for each of the three ADD CHANNELS lines. They are counted but not delivered, so
  // these channels never reach the database in this test.
  EXPECT_EQ(posted.size(), 3u);
  // The events taken from Posted() are not dispatched here, so the test has to free them itself.
  for (ApiEvent *e : posted) Api_FreeEvent(e);
  // 0 is the lower end of the TWR range. Unlike a channel, the address is stored at once, so it is
  // found below without any dispatch.
  Run("ADD OTHER N2B 0 60000");
  // This and the next two lines use the highest values allowed, 3, 48 and 15; the table above has
  // 4, 49 and 16 refused.
  Run("SET SERRORS 3");
  Run("SET SVOTES 48");
  Run("SET GROUP 15");
  // Channel 1 is the one stored in SetUp, since the three channels added above were not delivered.
  Run("SET CHANNELS RXFREQ 1 14109000");
  Run("SET DTM MODE ARQ");
  Run("SET OTHER W1AW N2B");
  EXPECT_EQ(Output(), "");
  EXPECT_NE(Db_FindOtherAddress("N2B"), nullptr);
  EXPECT_EQ(Db_GetConfig()->syncErrors, 3);
  EXPECT_EQ(Db_GetConfig()->syncVotes, 48);
  EXPECT_EQ(Db_GetScanGroup(), 15);
  EXPECT_EQ(Db_GetChannel(1)->rxFrequency, 14109000);
  // The message mode is asked of the command layer and not of the config record; 1 means ARQ.
  EXPECT_EQ(Mmi_GetMessageArq(), 1);
}

}  // namespace
