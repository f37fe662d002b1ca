// Received "GPR*" reports: reading, the 100-station table, the KML file
// (checked by xmllint, libxml2's own reader) and the viewer request.
#include "datalink/pos_rep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../core/ui_capture.h"
#include "core/db/db.h"
#include "datalink/gps.h"
#include "datalink/kml_writer.h"

namespace {

// Follows a report from its text to the file on disk and the program asked to show it. The
// table-driven cases check the parser by itself, while many other tests call PosRep_Parse and then
// read the file back, as plain text or through XPath queries. The option, the station table, the
// file path and the viewer outlive a single call, so the fixture resets them around each test and
// then sets a folder of its own and an empty viewer. The viewer tests add a shell script that
// waits for a marker file, which lets a test decide when the viewer may finish.
const char *const kReport = "GPR*UNIT1*48N000000*011E000000*545M*20940323Z123519*DEMO";

// A file that is missing or cannot be opened reads as an empty string, which Calls() relies on to
// count zero.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Output and exit status of a command line built from test-owned paths.
int Shell(const std::string &command, std::string *out) {
  out->clear();
  // The redirection puts error messages into the same output, so a failed assertion can print why
  // the command failed.
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  // This is the raw wait status from pclose: on Linux an exit status of 1 arrives as 256. Callers
  // compare it with 0 only, which stands for a normal exit with status 0.
  return pclose(p);
}

class PosRepTest : public ::testing::Test {
 protected:
  // The resets come before the settings because a reset drops them. After PosRep_ResetForTest the
  // KML path is back at the working folder, and the tests would write there instead of into dir_.
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel_posrep_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Db_ResetForTest();
    Db_GetConfig()->googleEarthEnabled = 1;
    PosRep_ResetForTest();
    PosRep_SetViewer("");  // no desktop viewer unless a test asks for one
    PosRep_SetKmlPath(dir_.c_str(), "stations.kml");
    kml_ = dir_ + "/stations.kml";
  }
  // PosRep_ResetForTest comes first because it waits for a viewer that is still running and may be
  // using the folder. The chmod gives back the write permission that one test takes away, without
  // which rm could not remove the files inside.
  void TearDown() override {
    PosRep_ResetForTest();
    Db_ResetForTest();
    chmod(dir_.c_str(), 0700);
    std::string out;
    Shell("rm -rf '" + dir_ + "'", &out);
  }
  // An XPath expression's string value over the KML file, names taken
  // without the KML namespace.
  std::string XPath(const std::string &expr) {
    std::string out;
    // The expression stands in double quotes for the shell, so it may hold single quotes but no
    // double quote, dollar sign or backtick.
    const int rc = Shell("xmllint --xpath \"" + expr + "\" '" + kml_ + "'", &out);
    EXPECT_EQ(rc, 0) << expr << ": " << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();  // some versions end the value with one
    return out;
  }
  // The KML elements sit in a default namespace, where a plain name such as //Placemark would
  // match nothing in XPath 1.0. Comparing local-name() avoids having to register a prefix with
  // xmllint.
  static std::string Placemarks(const std::string &child) {
    return "//*[local-name()='Placemark']/*[local-name()='" + child + "']";
  }
  std::string dir_, kml_;
};

// xmllint is the independent reader of the file; without it the test fails.
void RequireXmllint() {
  std::string out;
  // A fatal assertion returns from the function it stands in, so here it ends this helper and
  // marks the calling test as failed.
  ASSERT_EQ(Shell("xmllint --version", &out), 0)
      << "xmllint is needed for this test (Debian package libxml2-utils)";
}

TEST_F(PosRepTest, ExampleReportReadsAsItsFields) {
  PosRepRecord r;
  ASSERT_TRUE(PosRep_ReadReport(kReport, "BBB", &r));
  EXPECT_STREQ(r.sender, "BBB");
  EXPECT_STREQ(r.object, "UNIT1");
  EXPECT_DOUBLE_EQ(r.latitude, 48.0);
  EXPECT_DOUBLE_EQ(r.longitude, 11.0);
  EXPECT_DOUBLE_EQ(r.altitude, 545);
  EXPECT_EQ(r.year, 2094);
  EXPECT_EQ(r.month, 3);
  EXPECT_EQ(r.day, 23);
  EXPECT_EQ(r.hour, 12);
  EXPECT_EQ(r.minute, 35);
  EXPECT_EQ(r.second, 19);
  EXPECT_STREQ(r.text, "DEMO");
}

// For a report that is taken, year or hour of -1 means the report did not give it: "20940323"
// without a time reads as year 2094 and hour -1.
struct ReadCase {
  const char *text;
  bool taken;
  double latitude, longitude, altitude;
  int year, hour;
  const char *object;
  const char *comment;
};

// The zeros and empty strings are fillers, since the test returns before it compares any field of
// a rejected report.
ReadCase Rejected(const char *text) { return ReadCase{text, false, 0, 0, 0, 0, 0, "", ""}; }

class PosRepReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PosRepReadTable, Case) {
  // The sender passed in has 18 characters and the record keeps 15, so every accepted case also
  // checks that cut.
  const ReadCase &c = GetParam();
  PosRepRecord r;
  const bool taken = PosRep_ReadReport(c.text, "SENDER-NAME-LONGER", &r);
  ASSERT_EQ(taken, c.taken) << c.text;
  if (!taken) return;
  EXPECT_STREQ(r.sender, "SENDER-NAME-LON") << c.text;
  EXPECT_DOUBLE_EQ(r.latitude, c.latitude) << c.text;
  EXPECT_DOUBLE_EQ(r.longitude, c.longitude) << c.text;
  EXPECT_DOUBLE_EQ(r.altitude, c.altitude) << c.text;
  EXPECT_EQ(r.year, c.year) << c.text;
  EXPECT_EQ(r.hour, c.hour) << c.text;
  EXPECT_STREQ(r.object, c.object) << c.text;
  EXPECT_STREQ(r.text, c.comment) << c.text;
}

// In a position the letter stands where the decimal point would be and also gives the sign:
// 33S858333 is -33.858333 and 48N5 is 48.5. The length limits are tested from both sides: a
// latitude of 9 characters passes and one of 10 fails, a longitude of 10 passes and one of 11
// fails. A date may come without a time, but a field that is present and too short rejects the
// whole report.
INSTANTIATE_TEST_SUITE_P(
    Reports, PosRepReadTable,
    ::testing::Values(
        ReadCase{"GPR*A*33S858333*151E212500*0M*20991231Z235959*X", true, -33.858333, 151.2125, 0,
                 2099, 23, "A", "X"},
        ReadCase{"GPR*A*51N001000*000W125000*-430M*20260701Z101500*", true, 51.001, -0.125, -430,
                 2026, 10, "A", ""},
        // Empty position fields place the station at 180; empty altitude is 0.
        ReadCase{"GPR*A*****", true, 180, 180, 0, -1, -1, "A", ""},
        ReadCase{"GPR**48N*11E*545*20940323*", true, 48, 11, 545, 2094, -1, "", ""},
        ReadCase{"GPR**48N*11E*545*20940323Z*", true, 48, 11, 545, 2094, -1, "", ""},
        // A field of digits without its letter reads as 0.
        ReadCase{"GPR*A*48000000*011000000*1**", true, 0, 0, 1, -1, -1, "A", ""},
        ReadCase{"GPR*UNIT#2*48N5*11E5*1**", true, 48.5, 11.5, 1, -1, -1, "UNIT/2", ""},
        // Object and text are cut to 15; the field after the object still lines up.
        ReadCase{"GPR*AN-OBJECT-OF-20-CH*48N0*11E0*1**A TEXT OF MORE THAN FIFTEEN  ", true, 48, 11,
                 1, -1, -1, "AN-OBJECT-OF-20", "A TEXT OF MORE "},
        // Blanks that pad the AMD to its last word are no part of the text.
        ReadCase{"GPR*A*48N0*11E0*1**DEMO  ", true, 48, 11, 1, -1, -1, "A", "DEMO"},
        ReadCase{"GPR*A*48N0*11E0*1**A*B", true, 48, 11, 1, -1, -1, "A", "A*B"},
        Rejected("gpr*A*48N0*11E0*1**"),
        Rejected("HELLO"),
        Rejected("GPR*A*48N0*11E0*1*"),                       // no date-time field end
        Rejected("GPR*A*48N0000000*11E0*1**"),                // latitude of 10 characters
        Rejected("GPR*A*48N0*011E0000000*1**"),               // longitude of 11
        Rejected("GPR*A*48N0*11E0*12345678**"),               // altitude of 8
        Rejected("GPR*A*4X8N0*11E0*1**"),                     // not a number
        Rejected("GPR*A*48N0N*11E0*1**"),                     // two points
        Rejected("GPR*A*48N0*11E0*1M2**"),                    // altitude with text inside
        Rejected("GPR*A*48N0*11E0*1*2094032*"),               // date too short
        Rejected("GPR*A*48N0*11E0*1*20940323Z1235*"),         // time too short
        Rejected("GPR*A*48N0*11E0*1*20940323X123519*")));     // no Z

// The braces zero the record, so the object is empty and the altitude and date are 0. snprintf
// cuts a long name or text to its field and always ends it with a null byte.
PosRepRecord Record(const char *sender, double lat, double lon, const char *text) {
  PosRepRecord r{};
  std::snprintf(r.sender, sizeof r.sender, "%s", sender);
  r.latitude = lat;
  r.longitude = lon;
  std::snprintf(r.text, sizeof r.text, "%s", text);
  return r;
}

// PosRep_StoreStation returns the index of the entry it wrote, or -1 when the sender is new and
// the table is full.
TEST_F(PosRepTest, OneEntryPerSenderAndNoRoomForThe101st) {
  EXPECT_EQ(PosRep_StoreStation(Record("S0", 1, 1, "FIRST")), 0);
  EXPECT_EQ(PosRep_StoreStation(Record("S1", 1, 1, "")), 1);
  EXPECT_EQ(PosRep_StoreStation(Record("S0", 2, 2, "SECOND")), 0);
  EXPECT_STREQ(PosRep_Stations()[0].record.text, "SECOND");
  EXPECT_EQ(PosRep_StoreStation(Record("s0", 3, 3, "")), 2);  // exact match only
  // Indexes 0 to 2 are taken by S0, S1 and s0, so the loop starts at 3. From there each name
  // carries its own index, which is why S50 is expected at 50 further down.
  for (int i = 3; i < kPosRepStationCount; ++i) {
    const std::string name = "S" + std::to_string(i);
    ASSERT_EQ(PosRep_StoreStation(Record(name.c_str(), 0, 0, "")), i);
  }
  EXPECT_EQ(PosRep_StoreStation(Record("S100", 0, 0, "")), -1);
  EXPECT_EQ(PosRep_StoreStation(Record("S50", 5, 5, "BACK")), 50);  // known ones still update
  PosRep_ClearStations();
  for (int i = 0; i < kPosRepStationCount; ++i) EXPECT_EQ(PosRep_Stations()[i].inUse, 0);
  // The sender that was refused by the full table now gets the first entry, so clearing really
  // frees the places.
  EXPECT_EQ(PosRep_StoreStation(Record("S100", 0, 0, "")), 0);
}

TEST_F(PosRepTest, ExampleBecomesAPlacemarkXmllintReads) {
  RequireXmllint();
  PosRep_Parse(kReport, "BBB");
  ASSERT_TRUE(Exists(kml_));
  std::string out;
  EXPECT_EQ(Shell("xmllint --noout '" + kml_ + "'", &out), 0) << out;
  EXPECT_EQ(XPath("count(//*[local-name()='Placemark'])"), "1");
  // normalize-space is needed because the file puts the name on a line of its own, and the line
  // breaks around it belong to the element's text.
  EXPECT_EQ(XPath("normalize-space(" + Placemarks("name") + ")"), "BBB");
  EXPECT_EQ(XPath("normalize-space(" + Placemarks("description") + ")"), "DEMO");
  // KML wants longitude before latitude, the reverse of the report. The third value is a fixed
  // 1000 and does not come from the 545M in the report.
  EXPECT_EQ(XPath("normalize-space(" + Placemarks("Point") + "/*[local-name()='coordinates'])"),
            "11.000000,48.000000,1000");
  EXPECT_EQ(XPath("namespace-uri(/*)"), "http://earth.google.com/kml/2.0");
  EXPECT_EQ(XPath("string(//*[local-name()='Style']/@id)"), "myGndStyles");
}

TEST_F(PosRepTest, MarkupInSenderAndTextIsEscaped) {
  RequireXmllint();
  PosRep_Parse("GPR*X*10N5*020W25*0**A&B<C>D\"E'F", "A&<>B");
  // The sequence ]]> may not stand in XML text as it is, so the '>' needs escaping too. The &amp;
  // must come back as five characters, which happens only if its '&' was escaped once more.
  PosRep_Parse("GPR*X*1S0*2E0*0**]]>&amp;", "C</name>");
  PosRep_Parse(kReport, "BBB");
  std::string out;
  ASSERT_EQ(Shell("xmllint --noout '" + kml_ + "'", &out), 0) << out << ReadFile(kml_);
  EXPECT_EQ(XPath("count(//*[local-name()='Placemark'])"), "3");
  // The parentheses make [1] pick the first name in the whole document. Without them it would mean
  // the first name inside each placemark, and so match all three.
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("name") + ")[1])"), "A&<>B");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("description") + ")[1])"), "A&B<C>D\"E'F");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("Point") + ")[1])"), "-20.250000,10.500000,1000");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("name") + ")[2])"), "C</name>");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("description") + ")[2])"), "]]>&amp;");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("Point") + ")[2])"), "2.000000,-1.000000,1000");
  EXPECT_EQ(XPath("normalize-space((" + Placemarks("name") + ")[3])"), "BBB");
}

TEST_F(PosRepTest, BytesXmlCannotCarryBecomeQuestionMarks) {
  RequireXmllint();
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it, so only the first byte is
  // replaced and the '(' stays. The literal is split after \x01 because the B would otherwise be
  // read as another hex digit.
  PosRep_Parse("GPR*X*1N0*2E0*0**A\x01" "B\xC3\x28", "\x7F" "S\x1B");
  std::string out;
  ASSERT_EQ(Shell("xmllint --noout '" + kml_ + "'", &out), 0) << out;
  EXPECT_EQ(XPath("normalize-space(" + Placemarks("description") + ")"), "A?B?(");
  EXPECT_EQ(XPath("normalize-space(" + Placemarks("name") + ")"), "?S?");
}

TEST_F(PosRepTest, FileHasTheLayoutViewersExpect) {
  PosRep_Parse(kReport, "BBB");
  const std::string kml = ReadFile(kml_);
  // rfind with position 0 can match only at the start of the text, so this checks a prefix.
  EXPECT_EQ(kml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n<Document>\n",
                      0),
            0u);
  EXPECT_NE(kml.find("<![CDATA[<b>$[name]</b><br /><br/>$[description]]]>\n"), std::string::npos);
  EXPECT_NE(kml.find("<!-- End Style Definitions -->\n<Placemark>\n<name>\nBBB\n</name>\n"
                     "<description>\nDEMO\n</description>\n<styleUrl>#myGndStyles</styleUrl>\n"
                     "<Point>\n<coordinates>11.000000,48.000000,1000</coordinates>\n</Point>\n"
                     "</Placemark>\n</Document>\n</kml>\n"),
            std::string::npos);
  // The file has 35 lines before the first placemark, 12 for the placemark and 2 for the closing
  // Document and kml tags, 49 in all. A further station would add 12 more.
  EXPECT_EQ(std::count(kml.begin(), kml.end(), '\n'), 35 + 12 + 2);
}

TEST_F(PosRepTest, ReportFromAKnownStationMovesItsPlacemark) {
  PosRep_Parse(kReport, "BBB");
  PosRep_Parse("GPR*UNIT1*49N500000*012E250000*545M*20940323Z123619*MOVED", "BBB");
  const std::string kml = ReadFile(kml_);
  // The first and the last match are the same place, so there is no second placemark. The check
  // would also hold with none at all, which the coordinates below rule out.
  EXPECT_EQ(kml.find("<Placemark>"), kml.rfind("<Placemark>"));
  EXPECT_NE(kml.find("<coordinates>12.250000,49.500000,1000</coordinates>"), std::string::npos);
  EXPECT_NE(kml.find("\nMOVED\n"), std::string::npos);
}

// 180 is outside the range of a latitude, so it cannot be mistaken for a real one. The longitude
// of the same report is still used.
TEST_F(PosRepTest, EmptyLatitudeIsWrittenAs180) {
  PosRep_Parse("GPR*UNIT1**011E000000*545M*20940323Z123519*", "BBB");
  EXPECT_NE(ReadFile(kml_).find("<coordinates>11.000000,180.000000,1000</coordinates>"),
            std::string::npos);
}

TEST_F(PosRepTest, OptionOffParsesNothingAndLeavesTheFile) {
  Db_GetConfig()->googleEarthEnabled = 0;
  PosRep_Parse(kReport, "BBB");
  EXPECT_FALSE(Exists(kml_));
  EXPECT_EQ(PosRep_Stations()[0].inUse, 0);
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the next report is parsed.
  std::ofstream(kml_) << "the operator's own file";
  PosRep_Parse(kReport, "BBB");
  EXPECT_EQ(ReadFile(kml_), "the operator's own file");
}

TEST_F(PosRepTest, OtherTextsLeaveTheFileAlone) {
  PosRep_Parse("HELLO BBB", "BBB");
  // This one has the right prefix but lacks its fields, so it gets as far as the parser and is
  // rejected there.
  PosRep_Parse("GPR*BROKEN", "BBB");
  EXPECT_FALSE(Exists(kml_));
}

TEST_F(PosRepTest, FileThatCannotBeWrittenIsTriedAgainAndReportedOnce) {
  if (geteuid() == 0) {
    // root writes anywhere: a folder that does not exist stands in.
    PosRep_SetKmlPath((dir_ + "/missing").c_str(), "stations.kml");
  } else {
    // Mode 0500 still allows listing and entering the folder but not creating a file in it.
    chmod(dir_.c_str(), 0500);
  }
  // The capture must exist before the first failing write, or that error would not be among its
  // events.
  CapturePort ui;
  PosRep_Parse(kReport, "BBB");
  PosRep_Parse("GPR*X*1N0*2E0*0**", "CCC");
  EXPECT_EQ(PosRep_Stations()[1].inUse, 1);  // the table goes on
  int errors = 0;
  for (const std::string &e : ui.Events()) errors += e.rfind("ERROR Cannot write ", 0) == 0;
  // Two writes have failed by now, one for each report, yet the operator is told once.
  EXPECT_EQ(errors, 1);
  PosRep_SetKmlPath(dir_.c_str(), "stations.kml");
  chmod(dir_.c_str(), 0700);
  PosRep_Parse("GPR*X*1N0*2E0*0**", "DDD");
  // Each write puts out the whole table, so BBB, which arrived while the folder was closed,
  // appears along with the new DDD.
  const std::string kml = ReadFile(kml_);
  EXPECT_NE(kml.find("\nBBB\n"), std::string::npos);
  EXPECT_NE(kml.find("\nDDD\n"), std::string::npos);
  // No temporary file is left beside it.
  std::string out;
  Shell("ls '" + dir_ + "'", &out);
  EXPECT_EQ(out, "stations.kml\n");
}

TEST_F(PosRepTest, DefaultPathIsTheWorkingFolder) {
  // Drops the path that SetUp chose, so that the default shows.
  PosRep_ResetForTest();
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(PosRep_KmlPath()), std::string(here) + "/stations.kml");
  // A relative folder is joined to the working folder, so the path stays absolute.
  PosRep_SetKmlPath("relative", "x.kml");
  EXPECT_EQ(std::string(PosRep_KmlPath()), std::string(here) + "/relative/x.kml");
}

// DISPLAY and WAYLAND_DISPLAY as a test wants them, restored afterwards.
class DisplayEnv {
 public:
  // WAYLAND_DISPLAY is removed in every case, so DISPLAY alone decides whether there is a desktop.
  // Both old values are saved before either is changed.
  explicit DisplayEnv(const char *display) {
    Save("DISPLAY", &display_);
    Save("WAYLAND_DISPLAY", &wayland_);
    unsetenv("WAYLAND_DISPLAY");
    if (display)
      setenv("DISPLAY", display, 1);
    else
      unsetenv("DISPLAY");
  }
  ~DisplayEnv() {
    Restore("DISPLAY", display_);
    Restore("WAYLAND_DISPLAY", wayland_);
  }

 private:
  // The flag is kept apart from the value because a variable set to an empty string is not the
  // same as one that is not set.
  struct Saved {
    bool set = false;
    std::string value;
  };
  static void Save(const char *name, Saved *s) {
    const char *v = std::getenv(name);
    s->set = v != nullptr;
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    if (v) s->value = v;
  }
  static void Restore(const char *name, const Saved &s) {
    if (s.set)
      setenv(name, s.value.c_str(), 1);
    else
      unsetenv(name);
  }
  Saved display_, wayland_;
};

class PosRepViewerTest : public PosRepTest {
 protected:
  void SetUp() override {
    PosRepTest::SetUp();
    // Notes its argument and a copy of what it was shown, once "go" exists.
    script_ = dir_ + "/viewer.sh";
    // The script finds its files through its own path, so the working folder does not matter. It
    // joins all its arguments into one line, so an unexpected extra one would show in "calls".
    // That line is written before the copy is made, so a counted viewer may still be running for a
    // moment.
    std::ofstream(script_) << "d=$(dirname \"$0\")\n"
                              "while [ ! -e \"$d/go\" ]; do sleep 0.02; done\n"
                              "printf '%s\\n' \"$*\" >> \"$d/calls\"\n"
                              "cp \"$1\" \"$d/shown.kml\"\n";
    PosRep_SetViewer(script_.c_str());
  }
  void Go() { std::ofstream(dir_ + "/go") << ""; }
  int Calls() {
    const std::string calls = ReadFile(dir_ + "/calls");
    return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
  }
  std::string script_;
};

TEST_F(PosRepViewerTest, ViewerIsShownTheCompleteFileByItsFullPath) {
  DisplayEnv env(":97");
  // The marker is there before the viewer starts, so the script does not wait and the reset below
  // can return.
  Go();
  PosRep_Parse(kReport, "BBB");
  PosRep_ResetForTest();  // waits for the viewer
  EXPECT_EQ(ReadFile(dir_ + "/calls"), kml_ + "\n");
  EXPECT_EQ(ReadFile(dir_ + "/shown.kml"), ReadFile(kml_));
  EXPECT_NE(ReadFile(kml_).find("</kml>\n"), std::string::npos);
}

TEST_F(PosRepViewerTest, NoDisplayNoViewer) {
  DisplayEnv env(nullptr);
  // If a viewer were started by mistake, it would run through and leave "calls" behind instead of
  // holding up the reset.
  Go();
  PosRep_Parse(kReport, "BBB");
  PosRep_ResetForTest();  // would wait for a viewer that was started
  EXPECT_TRUE(Exists(kml_));
  EXPECT_FALSE(Exists(dir_ + "/calls"));
}

TEST_F(PosRepViewerTest, ViewerStillRunningIsNotAskedAgain) {
  DisplayEnv env(":97");
  // Without the marker this viewer keeps waiting, so it is sure to be running when the second
  // report arrives.
  PosRep_Parse(kReport, "BBB");
  PosRep_Parse("GPR*X*1N0*2E0*0**", "CCC");  // the first viewer waits for "go"
  Go();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Calls() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A second viewer, had one been started, would have written by now too.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Calls(), 1);
  // Once the first has ended, the next write asks again.
  while (Calls() < 2 && std::chrono::steady_clock::now() < deadline) {
    // The first viewer may not have ended yet, so one write might ask nobody. Writing is repeated
    // until a second call appears or the deadline of 20 seconds, shared by both loops, has passed.
    PosRep_WriteKml();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  PosRep_ResetForTest();
  // The loop can start more than one further viewer before it sees the second line, hence at least
  // 2 and not exactly 2.
  EXPECT_GE(Calls(), 2);
}

// Covers a bare program name that is not found and a script path that does not exist. The return
// value 0 reports on the file alone, which was written in both cases.
TEST_F(PosRepViewerTest, MissingViewerIsNoFailure) {
  DisplayEnv env(":97");
  PosRep_SetViewer("no-such-viewer-program");
  EXPECT_EQ(PosRep_WriteKml(), 0);
  PosRep_SetViewer((dir_ + "/absent.sh").c_str());
  EXPECT_EQ(PosRep_WriteKml(), 0);
}

}  // namespace
