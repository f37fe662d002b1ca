// SET, ENABLE and DISABLE: line -> configuration and channel fields.
#include <gtest/gtest.h>

#include <string>

#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "station/mmi/mmi.h"
#include "mmi_test_util.h"

namespace {

using MmiSet = mmitest::MmiTest;

// The rows run in order on one database, so an expected value may come from an earlier row: SVOTES
// 49 expects 48 because the row before it stored 48. soundingMode is written by both SET SOUNDING
// and ENABLE or DISABLE, and goes 2, 0, 3, 1, 2, 0 down the table. Moving or removing a row can
// therefore change what a later one must expect.
TEST_F(MmiSet, LineToConfigurationField) {
  // The table keeps addresses inside this record, so the record has to stay where it is until the
  // loop ends.
  ConfigRecord *c = Db_GetConfig();
  struct Case {
    const char *line;
    // A pointer, not a value: the field is read after the line has run, while a copy would freeze
    // what it held when the table was built.
    const int32_t *field;
    int value;
  } cases[] = {
      {"SET SERRORS 3", &c->syncErrors, 3},
      {"SET SERRORS 4", &c->syncErrors, 3},  // refused, old value kept
      {"SET SVOTES 48", &c->syncVotes, 48},
      {"SET SVOTES 49", &c->syncVotes, 48},
      {"SET FERRORS 2", &c->frameErrors, 2},
      {"SET FVOTES 10", &c->frameVotes, 10},
      {"SET SCANNING 5", &c->scanRate, 1},
      {"SET SCANNING 2", &c->scanRate, 0},
      {"SET INACTIVITY 120", &c->twaSeconds, 120},
      {"SET LQA TIMEOUT 0", &c->lqaTimeoutMinutes, 180},
      {"SET LQA TIMEOUT 30", &c->lqaTimeoutMinutes, 30},
      {"SET SOUNDING 30", &c->soundIntervalMinutes, 30},
      {"SET SOUNDING TIS", &c->soundingMode, 2},
      {"SET SOUNDING OFF", &c->soundingMode, 0},
      {"SET SOUNDING RPT", &c->soundingMode, 3},
      {"SET PTTD 250", &c->pttDelayMs, 250},
      {"SET SCL 150", &c->scanCallLength, 100},
      {"SET DTM RETRIES 0", &c->dtmRetries, 7},
      {"SET DBM RETRIES 3", &c->dbmRetries, 3},
      {"SET RESOUND 0", &c->resoundMinutes, 4},
      {"SET TXAL 100", &c->txAudioLevel, 100},
      {"SET TXAL 200", &c->txAudioLevel, 100},  // refused: the level stays
      {"SET RXAL 12", &c->rxAudioLevel, 12},
      {"SET RXAL 40", &c->rxAudioLevel, 40},
      {"SET MXAL 40", &c->mxAudioLevel, 40},
      {"SET RADIO KENWOOD", &c->radioType, 53},
      {"SET RADIO ICOM", &c->radioType, 6},
      {"ENABLE LQA", &c->lqaEnabled, 1},
      {"DISABLE LQA", &c->lqaEnabled, 0},
      {"ENABLE SOUNDING", &c->soundingMode, 1},
      {"ENABLE IS", &c->soundingMode, 2},
      {"DISABLE IS", &c->soundingMode, 0},
      {"ENABLE ALLCALL", &c->allcallsEnabled, 1},
      {"DISABLE ANYCALL", &c->anycallsEnabled, 0},
      {"ENABLE VOICE", &c->voiceDetectEnabled, 1},
      {"ENABLE POLL", &c->pollingEnabled, 1},
      {"ENABLE GPS", &c->gpsEnabled, 1},
      {"DISABLE ECHO", &c->echoEnabled, 0},
      {"ENABLE BELLS", &c->bellsEnabled, 1},
      {"ENABLE MOTD", &c->motdEnabled, 1},
      {"ENABLE LP", &c->lpEnabled, 1},
  };
  for (const Case &k : cases) {
    Run(k.line);
    // Only the field is checked, so a refused line shows by its old value and not by a message.
    // The check does not stop the loop, and one bad row can make later rows on the same field fail
    // too.
    EXPECT_EQ(*k.field, k.value) << k.line;
  }
}

// Each row pins the complete console text, newline included. A missing word, an unknown word and
// an abbreviation that fits several keywords are three different answers, and some verbs add a
// hint after the rejected word.
TEST_F(MmiSet, Errors) {
  struct Case {
    const char *line;
    const char *printed;
  } cases[] = {
      {"SET", "NOT ENOUGH PARAMETERS\n"},
      {"SET GROUP", "NOT ENOUGH PARAMETERS\n"},
      {"SET FOO 1", "SYNTAX ERROR -FOO-\n"},
      {"SET S 1", "AMBIGUOUS COMMAND -S-\n"},
      {"SET LQA 5", "NOT ENOUGH PARAMETERS\n"},
      {"SET LQA X 5", "SYNTAX ERROR -X-: SET LQA TIMEOUT MINUTES\n"},
      {"SET SOUNDING 0", "SYNTAX ERROR -0-: MINUTES, OR OFF, TWS, TIS, RPT\n"},
      {"SET RADIO YAESU", "SYNTAX ERROR -YAESU-\n"},
      {"SET KEYS A B", "NOT ENOUGH PARAMETERS\n"},
      {"SET DBM RETRIES", "NOT ENOUGH PARAMETERS\n"},
      // The same for both (it printed nothing for DTM).
      {"SET DTM RETRIES", "NOT ENOUGH PARAMETERS\n"},
      {"SET REPORT TEXT", "NOT ENOUGH PARAMETERS\n"},
      {"SET REPORT FOO X", "SYNTAX ERROR -FOO-\n"},
      {"SET CHANNELS 250", "* CHANNEL NOT IN USE\n"},
      {"SET CHANNELS GROUP 7", "NOT ENOUGH PARAMETERS\n"},
      {"ENABLE", "NOT ENOUGH PARAMETERS\n"},
      {"ENABLE FOO", "SYNTAX ERROR -FOO-\n"},
      {"DISABLE RELEASE", "AMBIGUOUS COMMAND -RELEASE-\n"},
  };
  for (const Case &k : cases) {
    Run(k.line);
    // Output() also empties the capture, so each row is compared with its own text alone and an
    // extra printed line fails it.
    EXPECT_EQ(Output(), k.printed) << k.line;
  }
}

// Quotes keep several words together but do not decide the case: the MOTD is stored in capitals
// even when quoted, while the report text stays as typed.
TEST_F(MmiSet, TextsAndArqFlag) {
  Run("SET MOTD \"hello world\"");
  EXPECT_STREQ(Db_GetMotdText(), "HELLO WORLD");
  // 91 characters is one more than the limit. The text is refused whole; if it were cut to 90, the
  // old MOTD would be gone.
  Run("SET MOTD " + std::string(91, 'M'));
  // The comparison covers everything printed since the test began, so it also shows that the
  // accepted MOTD line printed nothing.
  EXPECT_EQ(Output(), "SYNTAX ERROR -" + std::string(91, 'M') + "-: AT MOST 90 CHARACTERS\n");
  EXPECT_STREQ(Db_GetMotdText(), "HELLO WORLD");
  Run("SET REPORT ADR K1ABC");
  EXPECT_STREQ(Db_GetPosReportAddress(), "K1ABC");
  // 16 characters, one more than an address may have. K1ABC must survive, which rules out storing
  // the first 15.
  Run("SET REPORT ADR " + std::string(16, 'A'));
  EXPECT_STREQ(Db_GetPosReportAddress(), "K1ABC");
  Run("SET REPORT TEXT \"at home\"");
  EXPECT_STREQ(Db_GetPosReportText(), "at home");
  Output();
  // DTM and DBM share one ARQ flag: setting it through DTM gives 1, and BROADCAST through DBM
  // clears the same flag.
  Run("SET DTM MODE ARQ");
  EXPECT_EQ(Mmi_GetMessageArq(), 1);
  Run("SET DBM MODE BROADCAST");
  EXPECT_EQ(Mmi_GetMessageArq(), 0);
}

TEST_F(MmiSet, ChannelFields) {
  // Zeroed first, so that fields not set below, such as lpKey and selfAddress, start at 0 and a
  // later change can be seen.
  ChannelRecord rec{};
  rec.rxFrequency = rec.txFrequency = 7100000;
  rec.rxMode = rec.txMode = 1;
  rec.scanGroups = 1;
  rec.usage = 3;
  // The returned pointer is the live record in the table; the checks below read each line's effect
  // through it.
  ChannelRecord *ch = Db_AddChannel(&rec);
  ASSERT_NE(ch, nullptr);
  // The database picks the slot, so the lines are built from the number it gave and not from a
  // fixed one.
  const int n = ch->number;
  const std::string num = std::to_string(n);
  Run("ADD OWN K1ABC");
  // The second own address has index 1. The first would give selfAddress 0, which is also the
  // starting value and would prove nothing.
  Run("ADD OWN W2XYZ");
  Run("SET CHANNELS GROUP " + num + " 4");
  // The new group joins the old one: 1 and 4 give 5. Replacing it would leave 4.
  EXPECT_EQ(ch->scanGroups, 5);
  Run("SET CHANNELS RXMODE " + num + " XYZ");
  EXPECT_EQ(Output(), "SYNTAX ERROR -XYZ-: MODE IS ONE OF LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R\n");
  EXPECT_EQ(ch->rxMode, 1);
  // LSB is mode 0 and the record started at 1, so the field has to change for this to pass.
  Run("SET CHANNELS RXMODE " + num + " LSB");
  EXPECT_EQ(ch->rxMode, 0);
  Run("SET CHANNELS TXMODE " + num + " AM");
  EXPECT_EQ(ch->txMode, 5);
  Run("SET CHANNELS RXFREQ " + num + " 3500000");
  EXPECT_EQ(ch->rxFrequency, 3500000);
  Run("SET CHANNELS TXFREQ " + num + " 3600000");
  EXPECT_EQ(ch->txFrequency, 3600000);
  Run("SET CHANNELS KEYS " + num + " 3");
  EXPECT_EQ(ch->lpKey, 3);
  // Slots run from 0 to 4, so 5 is the first one refused, and the 3 stored before it has to
  // remain.
  Run("SET CHANNELS KEYS " + num + " 5");
  EXPECT_EQ(ch->lpKey, 3);
  EXPECT_EQ(Output(), "SYNTAX ERROR -5-: LP KEY SLOT: A WHOLE NUMBER FROM 0 TO 4\n");
  Run("SET CHANNELS SELF " + num + " W2XYZ");
  EXPECT_EQ(ch->selfAddress, 1);
  Run("SET CHANNELS SELF " + num + " NOBODY");
  // The name is looked up among the own addresses before anything is written, so an unknown one
  // leaves index 1 in place.
  EXPECT_EQ(ch->selfAddress, 1);
  EXPECT_EQ(Output(), "SYNTAX ERROR -NOBODY-: SELF IS AN OWN ADDRESS (ADD OWN FIRST)\n");
  // 99 lies within the table of 100 channels but is empty, so the refusal is about use and not
  // about range.
  Run("SET CHANNELS GROUP 99 1");
  EXPECT_EQ(Output(), "* CHANNEL NOT IN USE\n");
}

TEST_F(MmiSet, ReleaseFlagsAndMessages) {
  Run("ENABLE RMSBLOCK");
  EXPECT_EQ(Db_GetConfig()->rmsBlock, 1);
  // A search, not an equality: other text may stand around the message.
  EXPECT_NE(Output().find("][MMI CHANGE: RADIO EMULATION PORT RMS BLOCK ENABLED]\n"),
            std::string::npos);
  Run("DISABLE CHANNELS");
  EXPECT_NE(Output().find("[MMI CHANGE: RADIO MEMORY CHANNEL SUPPORT DISALBED]\n"),
            std::string::npos);
  Run("ENABLE RELEASERADIO2");
  EXPECT_EQ(Db_GetConfig()->releaseRadio2, 1);
  EXPECT_NE(Output().find("[MMI CHANGE: RELEASE OF RADIO 2 RESOURCES ENABLED]\n"), std::string::npos);
  Run("DISABLE RADIOSERVER");
  EXPECT_NE(Output().find("[MMI CHANGE: RADIO EMULATION PORT RADIO SERVER MODE DISABLED]\n"),
            std::string::npos);
}

TEST_F(MmiSet, ResourcesWithNothingToRelease) {
  ConfigRecord *c = Db_GetConfig();
  // resourcesHeld picks the direction of the toggle: 1 means the next line tries to release,
  // whichever of ENABLE or DISABLE was typed.
  c->resourcesHeld = 1;
  c->releaseSoundDevice = c->releaseRadio1 = c->releaseAltPtt = 0;
  c->releaseRadio2 = 1;  // not read by the toggle
  // Run twice because a first pass that wrongly flipped resourcesHeld would send the second to the
  // reclaim branch, with another message.
  for (int i = 0; i < 2; ++i) {
    Run("ENABLE RESOURCES");
    EXPECT_NE(Output().find("[OPTIONS: NO KESTREL RESOURCES SELECTED TO RELEASE]\n"),
              std::string::npos);
    EXPECT_EQ(c->resourcesHeld, 1);
  }
}

TEST_F(MmiSet, ResourcesKeepTheTwaAcrossASave) {
  ConfigRecord *c = Db_GetConfig();
  c->resourcesHeld = 1;
  // One selected resource is enough to get past the "no resources selected" answer.
  c->releaseAltPtt = 1;  // nothing of it is open in a test
  c->twaSeconds = 300;
  Run("DISABLE RESOURCES");
  EXPECT_NE(Output().find("[OPTIONS: KESTREL RESOURCES RELEASED]\n"), std::string::npos);
  EXPECT_EQ(c->resourcesHeld, 0);
  // Releasing sets the live TWA to 0, so the file saved next is written while the 300 is not in
  // this field.
  EXPECT_EQ(c->twaSeconds, 0);
  ASSERT_EQ(Db_Save(), 1);
  // A new start from the file saved while released.
  Db_ResetForTest();
  // The path has to be set again between the reset and the open, so that the file just saved is
  // the one read.
  Db_SetPath(path_.c_str());
  Db_Open();
  // Fetched again, since the old pointer belongs to the database before the reset.
  c = Db_GetConfig();
  EXPECT_EQ(c->resourcesHeld, 0);
  // Stops the test here if the selection was lost, because the remaining steps rely on the
  // released state having come back from the file.
  ASSERT_EQ(c->releaseAltPtt, 1);
  Run("ENABLE RESOURCES");  // takes the radio back (its ports may fail to open here)
  EXPECT_EQ(c->resourcesHeld, 1);
  // 300 returns although twaSeconds was 0 when the database was saved.
  EXPECT_EQ(c->twaSeconds, 300);
  EXPECT_NE(Output().find("[OPTIONS: KESTREL RESOURCES RECLAIMED]\n"), std::string::npos);
}

}  // namespace
