// The keying, volume, muting, close-down, reply and timer tables over every
// radio type. A type not named gets nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ale/aqc_rx.h"
#include "core/events.h"
#include "radio/radio.h"
#include "radio_fixture.h"

namespace {

// Expands a list such as "4,6-8" into the set {4, 6, 7, 8}; both ends of a range are included. An
// empty string gives an empty set, but an empty item between two commas makes std::stoi throw. A
// number repeated inside one list collapses silently in the set, so the duplicate checks in Add
// and AddEach catch repeats between rows, not within one.
std::set<int> Types(const std::string& spec) {
  std::set<int> out;
  size_t pos = 0;
  while (pos < spec.size()) {
    size_t end = spec.find(',', pos);
    if (end == std::string::npos) end = spec.size();
    std::string part = spec.substr(pos, end - pos);
    size_t dash = part.find('-');
    if (dash == std::string::npos) {
      out.insert(std::stoi(part));
    } else {
      for (int t = std::stoi(part.substr(0, dash)); t <= std::stoi(part.substr(dash + 1)); ++t) out.insert(t);
    }
    // For the last item end is spec.size(), so pos lands one past the end and the loop stops.
    pos = end + 1;
  }
  return out;
}

using Table = std::map<int, std::string>;

// Gives each listed type the same expected log text. The ASSERT needs a void function and returns
// from Add alone: after a duplicate the rest of the list is not entered, while the test goes on
// with the shorter table and is already marked as failed.
void Add(Table& t, const char* types, const std::string& calls) {
  for (int type : Types(types)) {
    ASSERT_EQ(t.count(type), 0u) << "type " << type << " twice";
    t[type] = calls;
  }
}

// Fills in one row per type from a shared pattern, where "P_" stands for the driver prefix: {70,
// "FT817"} with "P_PttOn()" gives "FT817_PttOn()". The map key is the radio type, so several types
// can share one prefix.
void AddEach(Table& t, const std::map<int, const char*>& prefixes, const std::string& pattern) {
  for (const auto& [type, prefix] : prefixes) {
    std::string s = pattern;
    // Replaces just the "P" and keeps the underscore, then steps over the inserted prefix. The
    // step is needed for prefixes that end in P: after "K505DSP" is put in, "P_" occurs again at
    // its end, and a search from the old position would go on replacing it without end.
    for (size_t p = 0; (p = s.find("P_", p)) != std::string::npos; p += strlen(prefix)) s.replace(p, 1, prefix);
    ASSERT_EQ(t.count(type), 0u) << "type " << type << " twice";
    t[type] = s;
  }
}

// What the log holds after its first entry equal to marker (the table part).
std::string After(const std::string& log, const std::string& marker) {
  size_t p = log.find(marker);
  // The text in angle brackets matches no table row, so a type that expects an empty rest still
  // fails when the marker was not logged, and the failure message shows the whole log.
  if (p == std::string::npos) return "<" + marker + " missing: " + log + ">";
  p += marker.size();
  // Drops the separator behind the marker; when the marker is the last entry the result is empty,
  // which is what a type without a row expects.
  if (p < log.size() && log.compare(p, 2, "; ") == 0) p += 2;
  return log.substr(p);
}

// Runs one radio operation on type after type, each time from a rebuilt state, and compares the
// calls it logged with a table of expected texts. The tables are plain strings, so the order of
// the calls, their arguments and the pauses between them are all part of the comparison.
class KeyingTable : public RadioTest {
 protected:
  // Rebuilds the state for one type so that nothing set for the previous type carries over. The
  // configuration is written after the database reset and its defaults, which therefore cannot
  // override it. A failed ASSERT here leaves Fresh but not the loop in Check, which still runs the
  // operation for that type.
  void Fresh(int type) {
    Radio_SetCallObserverForTest(nullptr);
    Radio_ResetForTest();
    Db_ResetForTest();
    Db_SetDefaults();
    Cfg()->radioType = type;
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    Cfg()->muteUseRts = 1;
    // The two levels differ from each other and from the 77 of the volume test, so the number in a
    // logged call tells where it came from: 3 is a mute, 200 an unmute or a close-down. MuteRows
    // and CloseDown repeat these numbers as text and must change with them.
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 200;
    ch5 = MakeChannel(5, 7100000, 1, 7150000, 0);  // transmits in LSB
    Db_SetCurrentChannel(5);
    // PttRows counts on the scan channel transmitting in LSB, so the scan is moved on after
    // channel 5 has been made.
    Db_NextScanChannel();
    // The pseudo-terminal is opened for the first type and kept for the rest of the test; the port
    // steps below run again for every type.
    if (pty.master < 0) {
      ASSERT_TRUE(pty.Open());
    }
    Serial_SetPortPath(3, pty.path.c_str());
    Cfg()->catPort = 3;
    Cfg()->pttPort = 3;
    ASSERT_EQ(Radio_OpenPortSteps(CatPort, 3, "9600,N,8,1"), SERIAL_OK);
    ClearLog();
  }
  // Setup, operation and cut are template parameters because each lambda has a type of its own.
  // The cut reduces the log to the part the table describes, such as what follows "show TX".
  template <class Setup, class Op, class Cut>
  void Check(const Table& expected, Setup setup, Op op, Cut cut, const char* what) {
    // Types without a row are run too and must log nothing after the cut. A row for a type above
    // 175 would not be looked at, so a new type needs this limit raised together with those in
    // MuteRows and CloseDown.
    for (int type = 0; type <= 175; ++type) {
      Fresh(type);
      setup();
      // Drops what the setup logged, for example the muting done beforehand in MutingByCommand.
      // The observer is installed just before the operation and removed right after it, so the
      // driver calls it reports are those of the operation.
      ClearLog();
      Observe();
      op();
      Radio_SetCallObserverForTest(nullptr);
      auto it = expected.find(type);
      std::string want = it == expected.end() ? "" : it->second;
      EXPECT_EQ(cut(Log()), want) << what << ", radio type " << type;
    }
  }
  PtyPair pty;
  ChannelRecord* ch5 = nullptr;
};

// One PTT table in four columns.
struct PttTables {
  // Expected calls for plain and voice keying and unkeying, each table indexed by radio type.
  Table on, voiceOn, off, voiceOff;
  // The texts come in the order on, voice on, off, voice off. They are all strings, so a swapped
  // pair still compiles. An empty text is entered as a row of its own: it expects no call and also
  // reserves the type, so that a second row for it is reported.
  void All(const char* types, const std::string& a, const std::string& b, const std::string& c,
           const std::string& d) {
    Add(on, types, a);
    Add(voiceOn, types, b);
    Add(off, types, c);
    Add(voiceOff, types, d);
  }
  // For types whose voice keying makes the same calls as plain keying.
  void Each(const std::map<int, const char*>& p, const std::string& a, const std::string& c) {
    AddEach(on, p, a);
    AddEach(voiceOn, p, a);
    AddEach(off, p, c);
    AddEach(voiceOff, p, c);
  }
};

// Builds the expected keying calls for a radio keyed by command, with the CAT and PTT port being
// the same port. "slot" and "ch0" are literal text in the rows, so the tables do not pin down a
// slot number.
PttTables PttRows() {
  PttTables t;
  t.Each({{1, "GenericIcom"}, {2, "Codan"}, {107, "CivTenTec"}, {168, "CivTenTec"}, {169, "CivTenTec"},
          {49, "JST245"}, {51, "K505DSP"}, {66, "FT650"}, {69, "FT600"}, {72, "FT847"}, {73, "FT890"},
          {77, "FT990"}, {96, "RF350"}, {99, "RF350KWT"}, {100, "RF5022"}, {102, "TT538"},
          {103, "TT550"}, {104, "TT550MA"}, {105, "TT565"}, {106, "TT585"}, {141, "XK2100"},
          {151, "TT588Rad"}, {155, "ADAT"}, {156, "JSB196"}, {166, "RF1310"}, {167, "JSB176"},
          {172, "JSB196GM"}, {173, "Furuno"}, {70, "FT817"}, {132, "FT817"}, {74, "FT920"},
          {75, "FT920"}, {78, "FT1000MP"}, {79, "FT1000MP"}, {137, "VX1700"}},
         "P_PttOn()", "P_PttOff()");
  // Voice keying expects no command here, yet voice unkeying still expects the off command.
  t.All("4,6-8,10-14,16-18,21,26,27,29", "Civ_PttOn()", "", "Civ_PttOff()", "Civ_PttOff()");
  t.All("19,22,28,30", "Civ_PttOn()", "Civ_PttOn()", "Civ_PttOff()", "Civ_PttOff()");
  // The scan channel transmits in LSB: no data-mode switch.
  t.All("5,20,23-25,31-33,154,174,175", "Civ_PttOn()", "Civ_PttOn()", "Civ_PttOff()", "Civ_PttOff()");
  t.All("158,160", "2:Civ_PttOn()", "2:Civ_PttOn()", "2:Civ_PttOff()", "2:Civ_PttOff()");
  t.Each({{43, "IcomMarine"}, {44, "IcomMarine"}, {45, "IcomMarine"}, {46, "IcomMarine"},
          {47, "IcomMarine"}, {48, "IcomMarine"}, {62, "SDR1000"}, {64, "FT450"}, {65, "FT450"},
          {80, "FT2000"}, {81, "FT2000"}, {82, "FTDX9000"}, {139, "FT950"}, {140, "FT950"},
          {163, "FLEX3000"}, {164, "FLEX5000"}, {170, "FTDX5000"}, {171, "FTDX5000"}, {142, "TK80"}},
         "P_PttOn(slot)", "P_PttOff(slot)");
  // Model not identified (0): the plain forms.
  t.All("53,57", "Kenwood_PttOn(slot)", "Kenwood_PttOn(slot)", "Kenwood_PttOff(slot)", "Kenwood_PttOff(slot)");
  // Keying expects nothing for these types, but both ways of unkeying still expect the off
  // command.
  t.All("54-56,58-60", "", "", "Kenwood_PttOff(slot)", "Kenwood_PttOff(slot)");
  t.All("61", "Micom_PttOn()", "", "Micom_PttOff()", "Micom_PttOff()");
  t.All("63", "SGC2000_PttBreakOn(); BREAK on; Timer_Start(1052,10)", "SGC2000_PttBreakOn(); BREAK on; Timer_Start(1052,10)", "SGC2000_PttBreakOn(); BREAK on; Timer_Start(1052,10)", "SGC2000_PttBreakOn(); BREAK on; Timer_Start(1052,10)");
  // The voice columns mirror each other: the channel is set before the transmitter is keyed, and
  // set again after it is released. Type 138 follows the same order.
  t.All("71", "FT817_PttOn()", "FT817_SetChannel(ch0); FT817_PttOn()", "FT817_PttOff()",
        "FT817_PttOff(); FT817_SetChannel(ch0)");
  t.All("138", "VX1700_PttOn()", "VX1700_SetChannel(ch0); VX1700_PttOn()", "VX1700_PttOff()",
        "VX1700_PttOff(); VX1700_SetChannel(ch0)");
  // RTS keying is configured by default, so no extra 200 ms.
  t.All("97", "RF350ALK_SendComma0(); pause 200; RF350ALK_PttOn()", "RF350ALK_SendComma0(); pause 200",
        "RF350ALK_PttOff(); pause 200", "RF350ALK_PttOff(); pause 200; RF350ALK_SendComma0()");
  // Unlike type 97, plain unkeying expects no call, and voice unkeying ends with one more pause.
  t.All("98", "RF350ALK_SendComma0(); pause 200; RF350ALK_PttOn()", "RF350ALK_SendComma0(); pause 200", "",
        "RF350ALK_PttOff(); pause 200; RF350ALK_SendComma0(); pause 200");
  t.All("101", "TT516_PttOn()", "", "TT516_PttOff()", "");
  t.All("124", "CAT RTS on", "CAT RTS on", "CAT RTS off", "CAT RTS off");
  t.All("134", "RadioDll_Call(1)", "RadioDll_Call(1)", "RadioDll_Call(2)", "RadioDll_Call(2)");
  // Plain keying expects the TX1 form and voice keying the TX0 form; one off command serves both.
  t.All("143,144", "TK90_PttOnTX1(slot)", "TK90_PttOnTX0(slot)", "TK90_PttOff(slot)", "TK90_PttOff(slot)");
  t.All("152", "TT588Rem_PttOn()", "TT588Rem_PttOn()", "TT588Rem_PttOff()", "TT588Rem_PttOff()");
  // The Pa command goes first when keying and last when unkeying, with 200 between it and the PTT
  // command each time.
  t.All("161,162", "T4150_PttOnPa(); pause 200; T4150_PttOn()", "T4150_PttOnPa(); pause 200; T4150_PttOn()",
        "T4150_PttOff(); pause 200; T4150_PttOffPa()", "T4150_PttOff(); pause 200; T4150_PttOffPa()");
  return t;
}

// Voice unkeying must end with a restart of the TWA timer for every type, so the table leaves it
// out and this function takes it off: "Civ_PttOff(); Radio_RestartTwaTimer()" becomes
// "Civ_PttOff()". A log without that ending comes back in angle brackets and fails the comparison,
// even for types that expect no call.
std::string DropTwaRestart(const std::string& s) {
  const std::string tail = "Radio_RestartTwaTimer()";
  if (s == tail) return "";
  // The 2 is the length of the "; " separator. Testing the size first also keeps the unsigned
  // subtraction from wrapping on a log shorter than the ending.
  if (s.size() > tail.size() + 2 && s.compare(s.size() - tail.size(), tail.size(), tail) == 0)
    return s.substr(0, s.size() - tail.size() - 2);
  return "<no TWA restart: " + s + ">";
}

TEST_F(KeyingTable, PttByCommand) {
  PttTables t = PttRows();
  auto none = [] {};
  // What is logged up to and including "show TX" or "show RX" is not compared; the marker itself
  // has to be there, or After returns a text that fails.
  auto afterTx = [](const std::string& log) { return After(log, "show TX"); };
  auto afterRx = [](const std::string& log) { return After(log, "show RX"); };
  Check(t.on, none, [] { Radio_PttOn(); }, afterTx, "Radio_PttOn");
  Check(t.voiceOn, none, [] { Radio_VoicePttOn(); }, afterTx, "Radio_VoicePttOn");
  Check(t.off, none, [] { Radio_PttOff(); }, afterRx, "Radio_PttOff");
  Check(t.voiceOff, none, [] { Radio_VoicePttOff(); },
        [](const std::string& log) { return DropTwaRestart(After(log, "show RX")); }, "Radio_VoicePttOff");
}

// The level 77 must reach the driver call unchanged. Types without a row must ignore the request
// without logging anything.
TEST_F(KeyingTable, Volume) {
  Table t;
  Add(t, "4,5,10,19,20,22-25,30-33,37,40,154,158,174,175", "Civ_SetVolume(77)");
  AddEach(t,
          {{43, "IcomMarine"}, {44, "IcomMarine"}, {45, "IcomMarine"}, {46, "IcomMarine"},
           {47, "IcomMarine"}, {48, "IcomMarine"}, {53, "Kenwood"}, {57, "Kenwood"}, {62, "SDR1000"},
           {64, "FT450"}, {65, "FT450"}, {80, "FT2000"}, {81, "FT2000"}, {82, "FTDX9000"},
           {87, "LCR2000"}, {139, "FT950"}, {140, "FT950"}, {142, "TK80"}, {143, "TK90"}, {144, "TK90"},
           {163, "FLEX3000"}, {164, "FLEX5000"}, {170, "FTDX5000"}, {171, "FTDX5000"}},
          "P_SetVolume(slot,77)");
  AddEach(t,
          {{49, "JST245"}, {51, "K505DSP"}, {61, "Micom"}, {92, "NRD545"}, {102, "TT538"}, {105, "TT565"},
           {115, "RX320"}, {119, "RX350"}, {130, "TCI8174"}, {151, "TT588Rad"}, {152, "TT588Rem"},
           {167, "JSB176"}, {173, "Furuno"}, {103, "TT550"}, {104, "TT550"}, {110, "PCR"}, {111, "PCR"}},
          "P_SetVolume(77)");
  Check(t, [] {}, [] { Radio_SetVolume(77); }, [](const std::string& s) { return s; }, "Radio_SetVolume");
}

// The muting table for one column; byLevel chooses the level calls.
Table MuteRows(bool mute, bool byLevel, bool linkDriven) {
  // linkDriven is true for Radio_ApplyMute and Radio_ReleaseMute and false for Radio_MuteReceiver
  // and Radio_UnmuteReceiver; it changes the rows of types 98, 142 and 160.
  Table t;
  const std::string lvl = mute ? "3" : "200";
  auto cmd = [&](const char* m, const char* u) { return std::string(mute ? m : u); };
  Add(t, "2", cmd("Codan_Mute()", "Codan_Unmute()"));
  // These types expect a volume call whatever byLevel says; rows with a choice between a level
  // call and a mute command test byLevel themselves.
  Add(t, "4,5,10,19,20,23-25,30-33,37,40,42,154,158,174,175", "Civ_SetVolume(" + lvl + ")");
  Add(t, "43-48",
      byLevel ? "IcomMarine_SetVolume(slot," + lvl + ")" : cmd("IcomMarine_Mute(slot)", "IcomMarine_Unmute(slot)"));
  Add(t, "53,57", "");  // model 0: neither a command nor the line
  Add(t, "62", byLevel ? "SDR1000_SendAG0(slot," + lvl + ")" : cmd("SDR1000_Mute(slot)", "SDR1000_Unmute(slot)"));
  Add(t, "164",
      byLevel ? "FLEX5000_SendAG0(slot," + lvl + ")" : cmd("FLEX5000_Mute(slot)", "FLEX5000_Unmute(slot)"));
  Add(t, "92", byLevel ? "NRD545_SetVolume(" + lvl + ")" : cmd("NRD545_Mute()", "NRD545_Unmute()"));
  Add(t, "110,111", byLevel ? "PCR_SetVolume(" + lvl + ")" : cmd("PCR_Mute()", "PCR_Unmute()"));
  Add(t, "115", byLevel ? "RX320_SetVolume(" + lvl + ")" : cmd("RX320_Mute()", "RX320_Unmute()"));
  // The prefix belongs to the operation, not to the type: type 119 expects the TT538 call here and
  // at close-down, but the RX350 call in the volume test.
  AddEach(t,
          {{49, "JST245"}, {51, "K505DSP"}, {61, "Micom"}, {105, "TT565"}, {130, "TCI8174"},
           {151, "TT588Rad"}, {152, "TT588Rem"}, {167, "JSB176"}, {173, "Furuno"}, {102, "TT538"},
           {119, "TT538"}, {103, "TT550"}, {104, "TT550"}},
          "P_SetVolume(" + lvl + ")");
  AddEach(t,
          {{64, "FT450"}, {65, "FT450"}, {80, "FT2000"}, {81, "FT2000"}, {82, "FTDX9000"}, {139, "FT950"},
           {140, "FT950"}, {143, "TK90"}, {144, "TK90"}, {163, "FLEX3000"}, {170, "FTDX5000"},
           {171, "FTDX5000"}},
          "P_SetVolume(slot," + lvl + ")");
  Add(t, "161,162", "T4150_SetGain(slot," + lvl + ")");
  Add(t, "97", cmd("RF350ALK_Mute()", "RF350ALK_Unmute()"));
  if (mute)
    Add(t, "98", linkDriven ? "RF350ALK_Mute(); pause 20; RF350ALK_SendComma1(); pause 20" : "RF350ALK_Mute(); pause 20");
  else
    Add(t, "98", linkDriven ? "RF350ALK_Unmute(); pause 20; RF350ALK_SendComma0(); pause 20" : "RF350ALK_Unmute(); pause 20");
  AddEach(t, {{124, "Skanti"}, {149, "EK2000"}, {156, "JSB196"}, {166, "RF1310"}, {172, "JSB196GM"}},
          mute ? "P_Mute()" : "P_Unmute()");
  // Empty rows are needed here: without them the loop at the end would give these types the RTS
  // line action.
  Add(t, "96,100,106,127-129,131,132,134,141,145,153,155,157", "");
  Add(t, "142", linkDriven ? "" : (mute ? "CAT RTS on" : "CAT RTS off"));
  // Of the four operations, just Radio_UnmuteReceiver touches the line for this type.
  Add(t, "160", (!mute && !linkDriven) ? "CAT RTS off" : "");
  // Must stay behind the rows above, since Add reports a type that already has an entry.
  // Afterwards the table has an entry for each type from 0 to 175, which MutingByCommand relies on
  // when it wraps them.
  for (int type = 0; type <= 175; ++type)
    if (!t.count(type)) t[type] = mute ? "CAT RTS on" : "CAT RTS off";  // the line action
  return t;
}

// Runs the four muting operations over all types, once with muting by level and once with mute
// commands.
TEST_F(KeyingTable, MutingByCommand) {
  for (bool byLevel : {true, false}) {
    auto level = [this, byLevel] {
      Cfg()->muteByLevel = byLevel ? 1 : 0;
      Radio_MuteReceiver();  // muting enabled
    };
    auto same = [](const std::string& s) { return s; };
    Check(MuteRows(true, byLevel, true), level, [] { Radio_ApplyMute(); }, same, "Radio_ApplyMute");
    // Releasing the mute adds one call before and one after the type's own calls. A type with an
    // empty row therefore expects "DlpHost_SetAddresses(); Atu_SetManual()", without a doubled
    // separator.
    Table release = MuteRows(false, byLevel, true);
    for (auto& [type, calls] : release)
      calls = "DlpHost_SetAddresses()" + (calls.empty() ? "" : "; " + calls) + "; Atu_SetManual()";
    Check(release, level, [] { Radio_ReleaseMute(); }, same, "Radio_ReleaseMute");
    // The setup sets only the option here, because Radio_MuteReceiver is itself the operation
    // under test.
    Check(MuteRows(true, byLevel, false), [this, byLevel] { Cfg()->muteByLevel = byLevel ? 1 : 0; },
          [] { Radio_MuteReceiver(); }, same, "Radio_MuteReceiver");
    Check(MuteRows(false, byLevel, false), level, [] { Radio_UnmuteReceiver(); }, same, "Radio_UnmuteReceiver");
  }
}

// Closing puts the radio back into a usable state: where a row has a volume call, it carries the
// unmuted level 200 from Fresh. The pauses are part of the expected text, including those at the
// end of a row, and they differ between otherwise similar types.
TEST_F(KeyingTable, CloseDown) {
  Table t;
  Add(t, "2", "Codan_Unmute()");
  Add(t, "4,40,42,158", "Civ_SetVolume(200)");
  // Split is switched off before the volume is restored, with a pause between the two; type 27
  // keeps the pause although no volume call follows.
  Add(t, "5,10,20,23,24,25,30-33,154,174,175", "Civ_SplitOff(); pause 200; Civ_SetVolume(200)");
  Add(t, "6-9,19,22", "Civ_SplitOff()");
  Add(t, "27", "Civ_SplitOff(); pause 200");
  Add(t, "43-48", "IcomMarine_SetVolume(slot,200); pause 200; IcomMarine_RemoteOff(slot); pause 200");
  Add(t, "49", "JST245_SetVolume(200); pause 200; JST245_RemoteOff()");
  Add(t, "51", "K505DSP_SetVolume(200)");
  Add(t, "53,57", "Kenwood_SelectRxVfo(slot,0); pause 200; Kenwood_SelectTxVfo(slot,0); pause 200");
  Add(t, "61", "Micom_SetVolume(200)");
  Add(t, "64,65", "FT450_SetVolume(slot,200)");
  Add(t, "66", "FT650_Close()");
  Add(t, "67", "FT757GX_Close()");
  Add(t, "68", "FT767_RemoteOff()");
  Add(t, "70,71,132", "FT817_RemoteOff()");
  Add(t, "72", "FT847_RemoteOff()");
  Add(t, "74,75", "FT920_ScanStop()");
  Add(t, "76", "FT980_RemoteOff()");
  Add(t, "77", "FT990_ScanStop()");
  Add(t, "79", "FT1000MP_ScanStop(); pause 200; FT1000MP_Close(); pause 200; FT1000MP_RemoteOff()");
  Add(t, "80,81", "FT2000_SetVolume(slot,200)");
  Add(t, "82", "FTDX9000_SetVolume(slot,200)");
  Add(t, "84", "FRG8800_RemoteOff()");
  Add(t, "85", "VR5000_RemoteOff()");
  Add(t, "86", "HF2050_Close()");
  Add(t, "87", "LCR2000_Close()");
  Add(t, "88", "NRD345_Close()");
  Add(t, "89", "NRD525_RemoteOff()");
  Add(t, "90", "NRD535_RemoteOff()");
  Add(t, "91", "NRD535D_RemoteOff()");
  Add(t, "92", "NRD545_SetVolume(200); pause 200; NRD545_Close()");
  Add(t, "95", "HF90M_Close()");
  Add(t, "97", "RF350ALK_Unmute(); pause 200; RF350ALK_SendComma0(); pause 200");
  // No pause is expected between the unmute and SendComma0 here, whereas type 97 has one.
  Add(t, "98", "RF350ALK_Unmute(); RF350ALK_SendComma0(); pause 200; RF350ALK_RemoteOff(); pause 200; "
               "RF350ALK_PttOffVoice(); pause 200");
  Add(t, "99", "RF350KWT_RemoteOff()");
  Add(t, "102,119", "TT538_SetVolume(200)");
  Add(t, "103,104", "TT550_SetVolume(200)");
  Add(t, "105", "TT565_SetVolume(200)");
  Add(t, "108", "RA6790GM_Close()");
  Add(t, "109", "RA6830JD_Close()");
  Add(t, "110,111", "PCR_SetVolume(200); PCR_Close()");
  Add(t, "112", "R3030STX1_Close()");
  Add(t, "113,114", "R3030STX2_Close()");
  Add(t, "115", "RX320_Unmute()");
  Add(t, "116", "RX330_Close()");
  Add(t, "117", "RX331_Close()");
  Add(t, "118", "RX340_Close()");
  Add(t, "122,123", "EK890_RemoteOff()");
  Add(t, "124", "Skanti_Unmute(); pause 200; Skanti_Close()");
  Add(t, "130", "TCI8174_SetVolume(200)");
  Add(t, "133", "GenericRadio_RemoteOff()");
  Add(t, "134", "RadioDll_Call(9)");
  Add(t, "139,140", "FT950_SetVolume(slot,200)");
  Add(t, "146", "AR8600_Close()");
  Add(t, "147", "ARONE_Close()");
  Add(t, "149", "EK2000_Unmute(); pause 200; EK2000_Close()");
  Add(t, "150", "R2411U_Close()");
  Add(t, "151", "TT588Rad_SetVolume(200)");
  Add(t, "152", "TT588Rem_SetVolume(200)");
  Add(t, "155", "ADAT_ScanStop(); ADAT_RemoteOff(); pause 200");
  Add(t, "161,162", "T4150_SetGain(slot,200); pause 200; T4150_RemoteOffTx(); pause 200; T4150_RemoteOffRx(); "
                    "pause 200; T4150_SendBS0(); pause 200");
  Add(t, "163", "FLEX3000_SelectRxVfo(slot,0); pause 200; FLEX3000_SelectTxVfo(slot,0); pause 200; "
                "FLEX3000_SetVolume(slot,200)");
  Add(t, "164", "FLEX5000_SelectRxVfo(slot,0); pause 200; FLEX5000_SelectTxVfo(slot,0); pause 200; "
                "FLEX5000_SendAG0(slot,200)");
  Add(t, "166", "RF1310_Unmute()");
  Add(t, "167", "JSB176_SetVolume(200); pause 200; JSB176_Close()");
  Add(t, "170,171", "FTDX5000_SetVolume(slot,200)");
  Add(t, "173", "Furuno_SetVolume(200)");
  // Every type ends with the mute line released.
  for (int type = 0; type <= 175; ++type) t[type] = t.count(type) && !t[type].empty() ? t[type] + "; CAT RTS off" : "CAT RTS off";
  Check(t, [] {}, [] { Radio_Close(); }, [](const std::string& s) { return s; }, "Radio_Close");
}

// Each driver prefix is listed with its types, and the expected call carries the reply length, 3.
// Types that are missing, such as 80 and 81, must let the reply pass without a call.
TEST_F(KeyingTable, ReplyRouting) {
  Table t;
  std::map<std::string, const char*> ops = {
      {"GenericIcom", "1"}, {"Codan", "2"}, {"Civ", "4-42,107,148,154,158,168,169,174,175"},
      {"K505DSP", "51"}, {"SDR1000", "62"}, {"SGC2000", "63"}, {"FT757GX", "67"}, {"FT767", "68"},
      {"FT600", "69"}, {"FT817", "70,71,132"}, {"FT890", "73"}, {"FT920", "74,75"}, {"FT980", "76"},
      {"FT990", "77"}, {"FT1000MP", "78,79,131"}, {"FTDX9000", "82"}, {"FRG100", "83"},
      {"FRG8800", "84"}, {"VR5000", "85"}, {"HF2050", "86"}, {"LCR2000", "87"}, {"NRD345", "88"},
      {"NRD525", "89"}, {"NRD535", "90"}, {"NRD535D", "91"}, {"NRD545", "92"}, {"WJ8711", "93,94"},
      {"HF90M", "95"}, {"RF350", "96"}, {"RF350ALK", "97,98"}, {"RF350KWT", "99"}, {"RF5022", "100"},
      {"TT516", "101"}, {"TT538", "102"}, {"TT550", "103,104"}, {"TT565", "105"}, {"TT585", "106"},
      {"RA6790GM", "108"}, {"RA6830JD", "109"}, {"PCR", "110,111"}, {"R3030STX1", "112"},
      {"R3030STX2", "113"}, {"R3030STX3", "114"}, {"RX320", "115"}, {"RX330", "116"},
      {"RX331", "117"}, {"RX340", "118"}, {"RX350", "119"}, {"RF590", "120"}, {"RF590A", "121"},
      {"EK890", "122,123"}, {"Skanti", "124"}, {"DrakeR8", "127-129"}, {"TCI8174", "130"},
      {"VX1700", "137,138"}, {"XK2100", "141"}, {"TK80", "142"}, {"TK90", "143,144"},
      {"WJCSMA", "145,160"}, {"AR8600", "146"}, {"ARONE", "147"}, {"EK2000", "149"},
      {"R2411U", "150"}, {"TT588Rad", "151"}, {"TT588Rem", "152"}, {"ADAT", "155"},
      {"JSB196", "156"}, {"TBus", "157"}, {"T4150", "161,162"}, {"FLEX3000", "163"},
      {"FLEX5000", "164"}, {"RF3200", "165"}, {"RF1310", "166"}, {"JSB176", "167"},
      {"FTDX5000", "170,171"}, {"JSB196GM", "172"}, {"Furuno", "173"}, {"Kenwood", "53,57"},
      {"Micom", "61"}};
  for (const auto& [prefix, types] : ops) Add(t, types, prefix + "_OnReply(3)");
  Add(t, "134", "RadioDll_Call(7)(3)");
  // A reply beginning with "ID" reaches the type's reply operation unchanged,
  // except for the Kenwood identification.
  const uint8_t reply[] = {'I', 'X', ';', 0};
  // The reply is the three bytes I, X and ";"; the closing 0 is outside the length passed. It does
  // not begin with "ID", so types 53 and 57 expect their ordinary reply operation like the others.
  Check(t, [] {}, [&] { Radio_OnReply(reply, 3); }, [](const std::string& s) { return s; }, "Radio_OnReply");
}

// The two timer entry points have separate tables because their types differ: 96 and 101 have a
// transmit poll but no row for the timer event, while 99 and 115 are the other way round.
TEST_F(KeyingTable, RadioTimers) {
  Table t, poll;
  AddEach(t,
          {{51, "K505DSP"}, {97, "RF350ALK"}, {98, "RF350ALK"}, {99, "RF350KWT"}, {103, "TT550"},
           {104, "TT550"}, {115, "RX320"}, {124, "Skanti"}},
          "P_OnTimer(1027)");
  Add(poll, "51", "K505DSP_OnTxPollTimer()");
  Add(poll, "96", "RF350_OnTxPollTimer()");
  Add(poll, "97,98", "RF350ALK_PollUnkeyed()");
  Add(poll, "101", "TT516_OnTxPollTimer()");
  auto same = [](const std::string& s) { return s; };
  // The event number is handed on to the driver and appears in the log as 1027. Despite its name
  // the event is expected by eight types, not just by 124.
  Check(t, [] {}, [] { Radio_OnTimer(EV_SKANTI_TIMER); }, same, "Radio_OnTimer");
  Check(poll, [] {}, [] { Radio_OnTxPollTimer(); }, same, "Radio_OnTxPollTimer");
}

}  // namespace
