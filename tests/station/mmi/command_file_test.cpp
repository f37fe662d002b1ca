// Command files, macros, help topics and the QRG dump round trip.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/db/db.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"
#include "mmi_test_util.h"

namespace {

using CommandFile = mmitest::MmiTest;

// The absolute path of the current folder, or an empty string when getcwd fails, as it does for a
// path that does not fit in 512 bytes. The macro test builds both its expected message and an
// absolute LOAD CONFIG path from it.
std::string Cwd() {
  char buf[512];
  return getcwd(buf, sizeof buf) ? buf : "";
}

TEST_F(CommandFile, RunsLinesAndComments) {
  // The unknown word XYZ stands before the last setting, so the PTT delay checked below also shows
  // that a refused line does not stop the file.
  WriteText("CONFIG.DAT", "# start-up\nSET GROUP 4\n\nENABLE LQA\nXYZ\nSET PTTD 120");
  // Cleared first, so that the 1 checked below can only come from the ENABLE LQA line.
  Db_GetConfig()->lqaEnabled = 0;
  // The result is 1 although one line is refused: it tells that the file was read, not that every
  // line was accepted.
  EXPECT_EQ(CommandFile_Run("CONFIG.DAT"), 1);
  EXPECT_EQ(Db_GetScanGroup(), 4);
  EXPECT_EQ(Db_GetConfig()->lqaEnabled, 1);
  EXPECT_EQ(Db_GetPttDelay(), 120);  // a last line without line end
  EXPECT_EQ(Output(), "SYNTAX ERROR -XYZ-\n");
}

// The outermost file reports the bytes read after each line; a file it runs
// (LOAD CONFIG) reports nothing of its own.
TEST_F(CommandFile, ProgressScopeReportsTheBytesReadOfTheOuterFile) {
  WriteText("INNER.DAT", "SET GROUP 5\n");
  WriteText("OUTER.DAT", "SET GROUP 4\nLOAD CONFIG INNER.DAT\nSET PTTD 120\n");  // 12 + 22 + 13 bytes
  std::vector<std::pair<long, long>> seen;
  {
    // The callback captures nothing and gets the vector through the void pointer. Reports are
    // expected only while the scope object lives, so the inner block ends it before the second
    // run.
    CommandFileProgressScope scope(
        [](long done, long total, void *c) {
          static_cast<std::vector<std::pair<long, long>> *>(c)->emplace_back(done, total);
        },
        &seen);
    EXPECT_EQ(CommandFile_Run("OUTER.DAT"), 1);
  }
  // One report comes before the first line and one after each line: 0, 12, 12 + 22 = 34, 34 + 13 =
  // 47. A report from the inner file would add pairs with its own total of 12.
  EXPECT_EQ(seen, (std::vector<std::pair<long, long>>{{0, 47}, {12, 47}, {34, 47}, {47, 47}}));
  // 5 and not 4: the inner file ran to its end between the outer file's first and third lines.
  EXPECT_EQ(Db_GetScanGroup(), 5);
  // Without a scope nothing is reported.
  seen.clear();
  EXPECT_EQ(CommandFile_Run("OUTER.DAT"), 1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(CommandFile, MissingFile) {
  EXPECT_EQ(CommandFile_Run("NOPE.DAT"), 0);
  EXPECT_EQ(Output(), " FILE NOT FOUND NOPE.DAT\n");
  // The name as it was typed.
  Run("LOAD CONFIG nope.dat");
  // Output() holds just what was printed since the last call, so the first message does not appear
  // here again.
  EXPECT_EQ(Output(), " FILE NOT FOUND nope.dat\n");
}

TEST_F(CommandFile, LongLineIsRefusedWholeAndTheNextLineRuns) {
  // 799 characters of one word, then "SET GROUP 9" on the same line: cut in
  // pieces, its tail ran as a command of its own.
  std::string line = "#" + std::string(798, 'x') + "SET GROUP 9\n";
  // The long line has 1 + 798 + 11 = 810 characters without its line end. The first 799 end
  // exactly before SET GROUP 9, so a reader that cut at the limit would see that command at the
  // start of the next piece.
  WriteText("LONG.DAT", line + "SET PTTD 120\n");
  // A known group other than 9, so that the tail, had it run, would show.
  Db_SetScanGroup(2);
  CommandFile_Run("LONG.DAT");
  EXPECT_EQ(Db_GetScanGroup(), 2);
  EXPECT_EQ(Db_GetPttDelay(), 120);
  // The message quotes the first 32 characters of the line, here the # and 31 x, and then three
  // dots.
  EXPECT_EQ(Output(), "* LINE TOO LONG (810 CHARACTERS, AT MOST 799), NOT RUN: #" + std::string(31, 'x') + "...\n");
}

// Only a regular file is read: a FIFO would hold the start-up until some
// program wrote to it, a device or a folder is no command file.
TEST_F(CommandFile, OnlyRegularFilesAreRun) {
  ASSERT_EQ(mkfifo("FIFO.DAT", 0600), 0);
  ASSERT_EQ(mkdir("DIR.DAT", 0755), 0);
  // /dev/zero supplies bytes without end and without a line end, so reading it as a command file
  // would never finish.
  for (const char *path : {"FIFO.DAT", "DIR.DAT", "/dev/zero"}) {
    EXPECT_EQ(CommandFile_Run(path), 0) << path;
    EXPECT_EQ(Output(), std::string("* NOT A REGULAR FILE, NOT RUN: ") + path + "\n");
  }
}

TEST_F(CommandFile, MacroAndLoadConfig) {
  // TEST.MAC and test.MAC must be two files, which needs a file system that tells case apart. Each
  // file sets a different group, so the group number shows which one ran.
  ASSERT_EQ(mkdir("MACRO", 0755), 0);
  WriteText("MACRO/TEST.MAC", "SET GROUP 11\n");
  WriteText("MACRO/test.MAC", "SET GROUP 12\n");
  WriteText("MACRO/OLD.MAC", "SET GROUP 10\n");
  // A name keeps its case, quoted or not.
  Run("MACRO test");
  EXPECT_EQ(Db_GetScanGroup(), 12);
  Run("MACRO TEST");
  EXPECT_EQ(Db_GetScanGroup(), 11);
  Run("MACRO \"test\"");
  EXPECT_EQ(Db_GetScanGroup(), 12);
  // A macro kept under the upper-cased name, as older files were, is found.
  Run("MACRO old");
  // No old.MAC exists, so the upper-cased name is tried. When both spellings exist, as with test,
  // the one typed is taken.
  EXPECT_EQ(Db_GetScanGroup(), 10);
  Run("MACRO None");
  // A missing macro is reported with its full path, the folder and .MAC added to the name as
  // typed.
  EXPECT_EQ(Output(), " FILE NOT FOUND " + Cwd() + "/MACRO/None.MAC\n");
  WriteText("sub.dat", "SET GROUP 13\n");
  Run("LOAD CONFIG \"sub.dat\"");
  EXPECT_EQ(Db_GetScanGroup(), 13);
  // A Linux path works unquoted, in any case, absolute or relative.
  ASSERT_EQ(mkdir("Cfg", 0755), 0);
  WriteText("Cfg/Mixed.txt", "SET GROUP 7\n");
  Run("LOAD CONFIG Cfg/Mixed.txt");
  EXPECT_EQ(Db_GetScanGroup(), 7);
  Run("LOAD CONFIG sub.dat");
  // Back to 13 in between, so that the 7 after the absolute path cannot be left over from the
  // relative one.
  EXPECT_EQ(Db_GetScanGroup(), 13);
  Run("LOAD CONFIG " + Cwd() + "/Cfg/Mixed.txt");
  EXPECT_EQ(Db_GetScanGroup(), 7);
  EXPECT_EQ(Output(), "");
}

TEST_F(CommandFile, MacroAndHelpNamesCannotLeaveTheirFolder) {
  ASSERT_EQ(mkdir("MACRO", 0755), 0);
  // The file lies just above MACRO, where ../EVIL.MAC would lead. The refusal therefore comes from
  // the name, not from a missing file.
  WriteText("EVIL.MAC", "SET GROUP 14\n");
  Run("MACRO ../EVIL");
  EXPECT_EQ(Output(), "SYNTAX ERROR -../EVIL-\n");
  Run("MACRO \"/etc/passwd\"");
  EXPECT_EQ(Output(), "SYNTAX ERROR -/etc/passwd-\n");
  Run("MACRO " + std::string(300, 'M'));
  EXPECT_EQ(Output(), "SYNTAX ERROR -" + std::string(300, 'M') + "-\n");
  EXPECT_NE(Db_GetScanGroup(), 14);
  Run("HELP ../SECRET");
  EXPECT_EQ(Output(), "* Help on ../SECRET not found\n\r");
}

TEST_F(CommandFile, NestingIsBounded) {
  WriteText("SELF.DAT", "LOAD CONFIG SELF.DAT\n");
  Run("LOAD CONFIG SELF.DAT");
  const std::string out = Output();
  // Only the presence of the message is checked; the depth at which nesting stops is left open.
  EXPECT_NE(out.find("* COMMAND FILES NESTED TOO DEEPLY SELF.DAT\n"), std::string::npos);
}

TEST_F(CommandFile, HelpTopic) {
  Run("HELP SET");
  EXPECT_EQ(Output(), "* Help on SET not found\n\r");
  ASSERT_EQ(mkdir("help", 0755), 0);
  WriteText("help/SET.hlp", "SET GROUP n\nSET PTTD ms\n");
  Run("HELP SET");
  EXPECT_EQ(Output(), "SET GROUP n\nSET PTTD ms\n");
}

TEST_F(CommandFile, QrgDumpOfAnEmptyStation) {
  Db_ClearChannels();
  ASSERT_EQ(QrgDump_Write("dump.qrg"), 1);
  std::ifstream f("dump.qrg");
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  // A find result of 0 means that the dump begins with this text; what follows the first label is
  // not compared. Each section opens with a RESET, so loading a dump replaces the books instead of
  // adding to them.
  EXPECT_EQ(text.find("#\n# ALE Database Dump File (Automatically Generated)\n#\n#\n"
                      "# Add OWN addresses\n#\nRESET OWN\n"
                      "#\n# Add OTHER addresses\n#\nRESET OTHER\n"
                      "#\n# Add NET Addresses\n#\nRESET NET\n"
                      "#\n# Add CHANNELS\n#\nRESET CHANNELS\n"
                      "SCANGROUP 1 LABEL \""),
            0u);
  int groups = 0;
  // Moving one character past each match lets the next search find the following SCANGROUP line
  // instead of the same one.
  for (size_t at = 0; (at = text.find("SCANGROUP ", at)) != std::string::npos; ++at) ++groups;
  EXPECT_EQ(groups, 16);
  EXPECT_EQ(QrgDump_Write("/nonexistent/dir/x.qrg"), 0);
  EXPECT_EQ(Output(), " FILE NOT FOUND /nonexistent/dir/x.qrg\n");
}

TEST_F(CommandFile, QrgDumpRoundTrip) {
  Db_ClearChannels();
  Run("ADD OWN K1ABC");
  Run("ADD OWN W2XYZ");
  Run("ADD OTHER N3AA");
  Run("ADD OTHER N4BB");
  Run("ADD NET MYNET N3AA K1ABC N4BB");
  // After the second mode come the scan group mask, the usage, the self address and the antenna.
  // The first two channels differ in most fields, so that a mixed-up column shows in the
  // comparison.
  Run("ADD CHANNELS 7100000 LSB 7100000 LSB 3 3 W2XYZ 1 2 0 1 0 0");
  Run("ADD CHANNELS 3500000 CW_R 3510000 FSK_R 1 1 K1ABC 0 0 2 0 4 1");
  Run("ADD CHANNELS 14100000 USB-D");
  Run("SCANGROUP 2 LABEL \"Night band\"");
  // ADD CHANNELS posts an event instead of storing the channel itself, so the records can be
  // looked up only after this call.
  DispatchPosted();
  // A channel whose self slot holds no own address.
  ChannelRecord *third = Db_GetChannel(3);
  ASSERT_NE(third, nullptr);
  ASSERT_TRUE(Db_ChannelInUse(3));
  // Only two own addresses were added, so slot 7 is empty and the dump has no name to write for
  // it.
  third->selfAddress = 7;
  third->antenna = 5;
  ASSERT_EQ(Output(), "");

  // Copies, because the resets below clear the records themselves. Channels count from 1, so
  // element 0 stays unused.
  ChannelRecord before[4];
  for (int c = 1; c <= 3; ++c) before[c] = *Db_GetChannel(c);
  ASSERT_EQ(QrgDump_Write("dump.qrg"), 1);

  Run("RESET CHANNELS");
  Run("RESET NET");
  Run("RESET OWN");
  // Shows that the reset took effect; otherwise the comparison below could pass on the old
  // records.
  EXPECT_FALSE(Db_ChannelInUse(1));
  ASSERT_EQ(CommandFile_Run("dump.qrg"), 1);
  // The ADD CHANNELS lines in the dump post events too, so they must be delivered before the
  // channels are compared.
  DispatchPosted();
  EXPECT_EQ(Output(), "");

  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_NE(Db_FindOwnAddress("W2XYZ"), nullptr);
  EXPECT_NE(Db_FindOtherAddress("N4BB"), nullptr);
  NetAddressRecord *net = Db_FindNetAddress("MYNET");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->memberCount, 3);
  // Positions count from 0: in N3AA K1ABC N4BB the own address K1ABC is at 1.
  EXPECT_EQ(net->selfPosition, 1);
  // The command counts groups from 1 and the database from 0, so SCANGROUP 2 is label 1.
  EXPECT_STREQ(Db_GetGroupLabel(1), "Night band");
  for (int c = 1; c <= 3; ++c) {
    ASSERT_TRUE(Db_ChannelInUse(c)) << c;
    const ChannelRecord &a = before[c];
    const ChannelRecord &b = *Db_GetChannel(c);
    EXPECT_EQ(b.rxFrequency, a.rxFrequency) << c;
    EXPECT_EQ(b.txFrequency, a.txFrequency) << c;
    EXPECT_EQ(b.rxMode, a.rxMode) << c;
    EXPECT_EQ(b.txMode, a.txMode) << c;
    EXPECT_EQ(b.scanGroups, a.scanGroups) << c;
    EXPECT_EQ(b.usage, a.usage) << c;
    EXPECT_EQ(b.antenna, a.antenna) << c;
    EXPECT_EQ(b.power, a.power) << c;
    EXPECT_EQ(b.use, a.use) << c;
    EXPECT_EQ(b.lpKey, a.lpKey) << c;
    EXPECT_EQ(b.flags, a.flags) << c;
    EXPECT_EQ(b.associatedChannel, a.associatedChannel) << c;
    // Channel 3 is left out because its slot 7 named no address and so cannot survive the dump.
    if (c != 3) {
      EXPECT_EQ(b.selfAddress, a.selfAddress) << c;
    }
  }
  EXPECT_EQ(Db_GetChannel(1)->selfAddress, 1);
  // Fixed numbers for CW_R and FSK_R: a mode word misread in the same way on both passes would get
  // through the comparison above.
  EXPECT_EQ(Db_GetChannel(2)->rxMode, 8);
  EXPECT_EQ(Db_GetChannel(2)->txMode, 10);
  EXPECT_EQ(Db_GetChannel(3)->selfAddress, 0);  // names no own address now
  EXPECT_FALSE(Db_ChannelInUse(4));
}

}  // namespace
