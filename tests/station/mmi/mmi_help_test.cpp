// The help says what the interpreter takes: every form HELP prints, and every
// form of every topic file, is run as a line (its value words replaced by a
// sample of each) and must end without an error. Every verb of the language
// has its place in the summary and its topic file beside the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../kestrel_process.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "mmi_test_util.h"
#include "platform/audio.h"
#include "platform/serial_port.h"
#include "station/console_data.h"
#include "station/console_host.h"
#include "station/mmi/mmi_help.h"

namespace {

// The verbs of the language, as the interpreter's verb table has them.
const char *const kVerbs[] = {
    "QUIT", "OWN", "SELF", "OTHER", "CHANNELS", "ADD", "DELETE", "CALL", "CLEAR", "HELP", "SAVE",
    "KILL", "NET", "SET", "EXIT", "AMD", "MYADDRESS", "OPTIONS", "LOAD", "STOP", "START", "RESET",
    "SELECTIVE", "GLOBAL", "LINKED", "STATUS", "KEYS", "MANUAL", "UPLOAD", "ENABLE", "DISABLE", "DTM",
    "DBM", "TIMEOUT", "SCANGROUP", "LDG", "RADCMD", "HEXRADCMD", "MACRO", "DELAY", "XCVR=SWITCH:TX",
    "XCVR=SWITCH:RX"};

void NoExit() {}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
void NoSleep(int) {}

class MmiHelpTest : public mmitest::MmiTest {
 protected:
  void SetUp() override {
    mmitest::MmiTest::SetUp();
    // Forms such as SET RADIO and RESET RADIO set the radio up: no serial
    // device is opened, no sound card either.
    Serial_SetPortPath(1, "none");
    PlatformAudio_SetInputRoute("sim");
    PlatformAudio_SetOutputRoute("sim");
    Mmi_SetExitHandler(NoExit);
    Mmi_SetSleepForTest(NoSleep);
    int count = 0;
    const MmiHelpValue *values = MmiHelp_Values(&count);
    for (int i = 0; i < count; ++i) samples_[values[i].name] = values[i].example;
  }
  void TearDown() override {
    Audio_CloseSoundCard();
    Serial_ClearPortPaths();
    PlatformAudio_SetInputRoute("alsa:default");
    PlatformAudio_SetOutputRoute("alsa:default");
    mmitest::MmiTest::TearDown();
  }
  // The station every form finds: the addresses, net and channel the
  // samples name, default settings, no message being typed.
  void Prepare() {
    Mmi_ResetMessageMode();
    Display_SetListMode(0);
    Db_SetConfigDefaults();
    if (Db_FindOwnAddress("K1ABC") == nullptr) Run("ADD OWN K1ABC");
    if (Db_FindOtherAddress("W1AW") == nullptr) Run("ADD OTHER W1AW");
    if (Db_FindNetAddress("NET1") == nullptr) Run("ADD NET NET1 K1ABC W1AW");
    if (!Db_ChannelInUse(1)) {
      ChannelRecord rec{};
      rec.rxFrequency = rec.txFrequency = 7100000;
      rec.rxMode = rec.txMode = 1;
      rec.scanGroups = 1;
      rec.usage = 3;
      ASSERT_NE(Db_AddChannel(&rec), nullptr);
    }
    DropPosted();
    Output();
  }
  // "VERB words" with every value word replaced by its sample.
  std::string Line(const std::string &verb, const std::string &words) {
    std::string line = verb;
    std::istringstream in(words);
    for (std::string w; in >> w;) {
      if (std::islower(static_cast<unsigned char>(w[0]))) {
        EXPECT_TRUE(samples_.count(w)) << "the help uses the value word '" << w << "' without a sample";
        w = samples_.count(w) ? samples_[w] : w;
      }
      line += " " + w;
    }
    return line;
  }
  // Runs the line as the console does (its own verbs first); it must be
  // taken without an error.
  void Expect(const std::string &line, const std::string &from) {
    Prepare();
    ConsoleHost_SubmitLine(line.data(), line.size());
    ConsoleData_ResetForTest();
    const std::string out = Output();
    EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_NONE) << from << ": " << line << "\n" << out;
    EXPECT_EQ(out.find("SYNTAX ERROR"), std::string::npos) << from << ": " << line << "\n" << out;
    EXPECT_EQ(out.find("AMBIGUOUS"), std::string::npos) << from << ": " << line << "\n" << out;
    EXPECT_EQ(out.find("NOT ENOUGH PARAMETERS"), std::string::npos) << from << ": " << line << "\n" << out;
    ++run_;
  }

  std::map<std::string, std::string> samples_;
  int run_ = 0;
};

// Reads "VERB    {form},{form}" lines and their continuation lines.
std::vector<std::pair<std::string, std::string>> SummaryForms(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> forms;
  std::istringstream in(text);
  std::string verb;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    size_t at = 0;
    if (line[0] != ' ') {
      at = line.find(' ');
      verb = line.substr(0, at);
    }
    for (size_t open = line.find('{', at); open != std::string::npos; open = line.find('{', open + 1)) {
      const size_t close = line.find('}', open);
      forms.emplace_back(verb, line.substr(open + 1, close - open - 1));
    }
  }
  return forms;
}

// Every verb the console takes has its help, its topic file and its place in
// docs/mmi.md: the verbs are found by walking the interpreter's keyword table
// (a word it runs alone on a line, not refusing it as unknown, is a verb) and
// the console's own verbs.
TEST_F(MmiHelpTest, EveryVerbTheConsoleTakesHasItsHelp) {
  std::vector<std::string> verbs(std::begin(kConsoleDataVerbs), std::end(kConsoleDataVerbs));
  for (int i = 0; i < MMI_KEYWORD_COUNT; ++i) {
    const std::string word = MmiKeywordTable[i].text;
    Prepare();
    Run(word);
    const std::string out = Output();
    Mmi_ResetMessageMode();
    const bool refused = out.rfind("SYNTAX ERROR -" + word + "-", 0) == 0 || out.rfind("AMBIGUOUS COMMAND -", 0) == 0;
    if (!refused) verbs.push_back(word);
  }
  // The walk finds the verbs the language is known to have.
  for (const char *verb : kVerbs) EXPECT_NE(std::find(verbs.begin(), verbs.end(), verb), verbs.end()) << verb;
  std::ifstream md(std::string(KESTREL_SOURCE_DIR) + "/docs/mmi.md");
  const std::string reference((std::istreambuf_iterator<char>(md)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(reference.empty());
  Run("HELP");
  const std::string summary = Output();
  for (const std::string &verb : verbs) {
    SCOPED_TRACE(verb);
    ASSERT_NE(MmiHelp_Find(verb.c_str()), nullptr) << "no help for " << verb;
    EXPECT_NE(("\n" + summary).find("\n" + verb + " "), std::string::npos) << "HELP does not list " << verb;
    std::ifstream topic(std::string(KESTREL_BINARY_DIR) + "/help/" + verb + ".hlp");
    EXPECT_TRUE(topic.good()) << "no topic file for " << verb;
    EXPECT_NE(reference.find("\n## " + verb + "\n"), std::string::npos) << "docs/mmi.md has no section " << verb;
  }
  EXPECT_GE(verbs.size(), 44u);
}

// HELP with a beginning several verbs share says so and names them.
TEST_F(MmiHelpTest, AnAmbiguousTopicIsSaidToBe) {
  Run("HELP S");
  EXPECT_EQ(Output(), "* Help on S is ambiguous: SELECTIVE STOP START SET SELF STATUS SAVE SCANGROUP\n");
}

TEST_F(MmiHelpTest, EveryFormTheSummaryPrintsRuns) {
  Run("HELP");
  const std::string summary = Output();
  const auto forms = SummaryForms(summary);
  ASSERT_GT(forms.size(), 150u) << summary;
  for (const auto &[verb, words] : forms) Expect(Line(verb, words), "HELP");
  // Every verb has its line.
  for (const char *verb : kVerbs) {
    bool found = false;
    for (const auto &f : forms) found = found || f.first == verb;
    EXPECT_TRUE(found) << verb << " is missing from HELP";
  }
  // The forms the summary used to print, which the interpreter refused, are
  // gone.
  for (const char *gone : {"{Scan}", "{ALLCALLS}", "{ANYCALLS}", "{Polling}", "{TXLA,n}", "{TXAM,n}", "{DCD,n}",
                           "{SELF}"})
    EXPECT_EQ(summary.find(gone), std::string::npos) << gone;
}

TEST_F(MmiHelpTest, EveryFormOfEveryShippedTopicRuns) {
  for (const char *verb : kVerbs) {
    const std::string path = std::string(KESTREL_BINARY_DIR) + "/help/" + verb + ".hlp";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no topic file " << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind(std::string(verb) + ": ", 0), 0u) << text;
    // The form lines: two blanks, the verb, its words, then two blanks or
    // more before what the form does.
    std::istringstream lines(text);
    int forms = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string lead = std::string("  ") + verb;
      if (line.rfind(lead, 0) != 0) continue;
      std::string words = line.substr(lead.size());
      const size_t gap = words.find("  ");
      if (gap != std::string::npos) words = words.substr(0, gap);
      Expect(Line(verb, words), path);
      ++forms;
    }
    EXPECT_GT(forms, 0) << path;
  }
}

TEST_F(MmiHelpTest, TheSummaryIsSilentInTheCompactListMode) {
  Display_SetListMode(2);
  Run("HELP");
  EXPECT_EQ(Output(), "");
  Display_SetListMode(0);
  Run("HELP");
  EXPECT_EQ(Output().rfind("ADD     {CHANNELS freq},", 0), 0u);
}

// A station whose folder has no help/ finds the topics shipped beside the
// program; a topic of the station folder's own comes first.
TEST(MmiHelpShipped, TheProgramFindsItsTopicsWithoutACopyInTheStationFolder) {
  char pattern[] = "/tmp/kestrel_firstcontact_help_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  kproc::Options o;
  o.args = {"--audio-in", "sim", "--audio-out", "sim", "--port", "1=none"};
  kproc::Result r = kproc::Run(dir, "HELP SET\nHELP opt\nHELP NOSUCH\nHELP FT\nHELP FS1052\nHELP SE\nEXIT\n", o);
  EXPECT_EQ(r.status, 0) << r.err;
  // The console's own verbs have their topics too; a beginning of one verb
  // only is that verb, one of several is ambiguous.
  EXPECT_NE(r.out.find("FTP: sends a file to a station"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FS1052: types a text for the FS-1052 data link"), std::string::npos) << r.out;
  // Only the console's reader takes them: a command file or a remote line
  // gets SYNTAX ERROR, and the topics say so.
  EXPECT_EQ(Count(r.out, "Typed at the console only: a command file, a macro or a remote line\n"), 2u) << r.out;
  EXPECT_NE(r.out.find("* Help on SE is ambiguous: SELECTIVE SET SELF\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SET: changes one setting\n  SET GROUP n "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("OPTIONS: prints the settings\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("* Help on NOSUCH not found"), std::string::npos) << r.out;
  ASSERT_EQ(mkdir((dir + "/help").c_str(), 0755), 0);
  std::ofstream(dir + "/help/SET.hlp") << "OUR OWN SET NOTES\n";
  r = kproc::Run(dir, "HELP SET\nEXIT\n", o);
  EXPECT_NE(r.out.find("OUR OWN SET NOTES\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SET: changes one setting"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
