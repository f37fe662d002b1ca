// Every dispatcher over every radio type against the tables of driver
// calls each type gets. The expectations are written out per type from the
// operation tables; a type not named gets nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "radio/radio.h"
#include "radio_fixture.h"

namespace {

// F and TF are 50 kHz apart, and the test channel pairs them with modes 1 and 0, so a logged value
// shows which side of the channel a driver call was given.
constexpr int F = 7100000;  // receive frequency of the test channel
constexpr int TF = 7150000; // its transmit frequency

// "4-14,16,20" -> the set of types.
std::set<int> Types(const std::string& spec) {
  // Ranges include both ends: "4-6,20" gives 4, 5, 6 and 20. An empty spec gives an empty set,
  // while an empty part, as in "4,,6", makes std::stoi throw.
  std::set<int> out;
  size_t pos = 0;
  while (pos < spec.size()) {
    size_t end = spec.find(',', pos);
    // The last part has no comma after it, so it runs to the end of the text. Then pos becomes
    // size + 1 and the loop ends.
    if (end == std::string::npos) end = spec.size();
    std::string part = spec.substr(pos, end - pos);
    size_t dash = part.find('-');
    if (dash == std::string::npos) {
      out.insert(std::stoi(part));
    } else {
      for (int t = std::stoi(part.substr(0, dash)); t <= std::stoi(part.substr(dash + 1)); ++t) out.insert(t);
    }
    pos = end + 1;
  }
  return out;
}

// One expectation row: types, and the calls with "P" standing for the
// driver prefix of each type given in the prefix map (or none).
struct Row {
  const char* types;
  const char* calls;
};

using Table = std::map<int, std::string>;

void Add(Table& t, const char* types, const std::string& calls) {
  // ASSERT_EQ returns from this helper only, so after a duplicate the remaining types of the row
  // are not added, yet the calling test carries on with the partial table and reports further
  // mismatches.
  for (int type : Types(types)) {
    ASSERT_EQ(t.count(type), 0u) << "type " << type << " twice in the expectations";
    t[type] = calls;
  }
}

// Rows whose call pattern is the same but the prefix differs per type.
void AddEach(Table& t, const std::map<int, const char*>& prefixes, const std::string& pattern) {
  // The duplicate check works between groups. A type listed twice inside one prefix map goes
  // unnoticed, because std::map has already kept just one of the two entries.
  for (const auto& [type, prefix] : prefixes) {
    std::string s = pattern;
    // The search resumes after the inserted prefix, because some prefixes end in P themselves.
    // With FT1000MP, "P_SetMode(1)" becomes "FT1000MP_SetMode(1)" and p moves from 0 to 8, onto
    // the underscore. Resuming at 0 would find the new "P_" at 7 and replace it again without end.
    for (size_t p = 0; (p = s.find("P_", p)) != std::string::npos; p += strlen(prefix)) s.replace(p, 1, prefix);
    ASSERT_EQ(t.count(type), 0u) << "type " << type << " twice in the expectations";
    t[type] = s;
  }
}

// Fixture that runs one dispatcher per radio type from a clean state and compares the log of
// driver calls as text. Order, arguments and pauses all count: two calls swapped, or a pause of
// 100 in place of 200, fail the row.
class DispatchTable : public RadioTest {
 protected:
  // Gives each type its own starting state. Values remembered from the type before, such as the
  // last transmit frequency, would otherwise suppress writes that are sent only on a change, and
  // the row would see an empty log.
  void Fresh(int type) {
    // The observer goes first, so the resets below are not recorded through an observer left from
    // an earlier run.
    Radio_SetCallObserverForTest(nullptr);
    Radio_ResetForTest();
    Db_ResetForTest();
    Db_SetDefaults();
    // Set after the defaults, so that loading them cannot replace the type under test. Settings a
    // test needs on top of these must likewise be made after Fresh.
    Cfg()->radioType = type;
    Cfg()->customSplitVfo = 1;
    ch5 = MakeChannel(5, F, 1, TF, 0);
    ClearLog();
  }
  // Runs op for every type 0..175 and compares with the table.
  template <class Setup, class Op>
  void Check(const Table& expected, Setup setup, Op op, const char* what) {
    for (int type = 0; type <= 175; ++type) {
      Fresh(type);
      setup();
      ClearLog();
      Observe();
      op();
      Radio_SetCallObserverForTest(nullptr);
      auto it = expected.find(type);
      // A type without a row must log nothing at all, so a driver call added for an unlisted type
      // fails here. Rows for types above 175 would never be looked up.
      std::string want = it == expected.end() ? "" : it->second;
      EXPECT_EQ(Log(), want) << what << ", radio type " << type;
    }
  }
  // Made anew by each Fresh after the database reset, so it has to be read at the time of the
  // call, not copied beforehand.
  ChannelRecord* ch5 = nullptr;
};

// A 7150000 in a row marks a type that writes its transmit side while tuning. Types 161 and 162,
// for example, get only the receive side here and their transmit side from Radio_SetTxFrequency.
TEST_F(DispatchTable, TuneChannel) {
  Table t;
  Add(t, "1", "GenericIcom_SetFrequency(7100000); GenericIcom_SetMode(1)");
  Add(t, "4-14,16-42,107,148,154,174,175", "Civ_SetFrequency(7100000); Civ_SetMode(1)");
  // The mode is expected twice in a row for these three types, so leaving out the second write
  // fails the test. Types 168 and 169 get it once in Radio_SetFrequencyAndMode.
  Add(t, "15,168,169", "Civ_SetFrequency(7100000); Civ_SetMode(1); Civ_SetMode(1)");
  AddEach(t,
          {{2, "Codan"}, {3, "DX77T"}, {49, "JST245"}, {86, "HF2050"}, {87, "LCR2000"}, {88, "NRD345"},
           {89, "NRD525"}, {90, "NRD535"}, {91, "NRD535D"}, {92, "NRD545"}, {93, "WJ8711"},
           {94, "WJ8711"}, {99, "RF350KWT"}, {108, "RA6790GM"}, {109, "RA6830JD"},
           {112, "R3030STX1"}, {113, "R3030STX2"}, {114, "R3030STX3"}, {116, "RX330"},
           {117, "RX331"}, {118, "RX340"}, {119, "RX350"}, {120, "RF590"}, {121, "RF590A"},
           {130, "TCI8174"}, {145, "WJCSMA"}, {146, "AR8600"}, {147, "ARONE"}, {149, "EK2000"},
           {150, "R2411U"}, {155, "ADAT"}, {161, "T4150"}, {162, "T4150"}, {166, "RF1310"},
           {160, "WJCSMA"}},
          "P_SetFrequency(7100000); P_SetMode(1)");
  Add(t, "125", "AR5000_SetChannel(7100000); AR5000_SetMode(1)");
  AddEach(t,
          {{62, "SDR1000"}, {80, "FT2000"}, {81, "FT2000"}, {82, "FTDX9000"}, {139, "FT950"},
           {140, "FT950"}, {170, "FTDX5000"}, {171, "FTDX5000"}, {64, "FT450"}, {65, "FT450"},
           {163, "FLEX3000"}, {164, "FLEX5000"}, {142, "TK80"}, {143, "TK90"}, {144, "TK90"}},
          "P_SetFrequency(slot,7100000); P_SetMode(slot,1)");
  // The mode call has a third argument here, so these types cannot share the pattern of the slot
  // group above.
  Add(t, "53,57", "Kenwood_SetFrequency(slot,7100000); Kenwood_SetMode(slot,1,0)");
  Add(t, "152", "TT588Rem_SetFrequency(7100000); TT588Rem_SetMode(1,0)");
  // The calls marked 2: carry the transmit pair, 7150000 and mode 0, while the unmarked ones carry
  // the receive pair.
  Add(t, "158", "Civ_SetFrequency(7100000); Civ_SetMode(1); 2:Civ_SetFrequency(7150000); 2:Civ_SetMode(0)");
  Add(t, "173", "Furuno_SetFrequency(7100000); Furuno_SetMode(1); Furuno_SetTxFrequency(7150000)");
  Add(t, "51", "K505DSP_SetFrequency(7100000); K505DSP_SetTxFrequency(7150000); K505DSP_SetMode(1)");
  Add(t, "96", "RF350_SetFrequency(7100000); RF350_SetTxFrequency(7150000); RF350_SetMode(1)");
  Add(t, "43-48",
      "IcomMarine_SetFrequency(slot,7100000); IcomMarine_SetMode(slot,1); IcomMarine_SetTxFrequency(slot,7150000)");
  // These types get the mode before the frequency. The reverse order is a different log text and
  // so a mismatch.
  AddEach(t,
          {{66, "FT650"}, {68, "FT767"}, {69, "FT600"}, {70, "FT817"}, {72, "FT847"}, {73, "FT890"},
           {74, "FT920"}, {76, "FT980"}, {77, "FT990"}, {78, "FT1000MP"}, {83, "FRG100"},
           {84, "FRG8800"}, {85, "VR5000"}, {137, "VX1700"}, {156, "JSB196"}, {167, "JSB176"},
           {172, "JSB196GM"}, {97, "RF350ALK"}, {98, "RF350ALK"}},
          "P_SetMode(1); P_SetFrequency(7100000)");
  // Type 75 shares the FT920 driver with type 74 but is sent a frequency 2125 Hz lower: 7100000 -
  // 2125 = 7097875. The same shift applies to its transmit frequency, 7150000 - 2125 = 7147875.
  Add(t, "75", "FT920_SetMode(1); FT920_SetFrequency(7097875)");
  Add(t, "100", "RF5022_SetMode(1); RF5022_SetFrequency(7100000); RF5022_SetTxFrequency(7150000)");
  Add(t, "61", "Micom_SetChannelFrequency(ch5); pause 200; Micom_SetMode(1)");
  Add(t, "124", "Skanti_SetChannel(ch5)");
  Add(t, "141", "XK2100_SetChannel(ch5)");
  AddEach(t,
          {{67, "FT757GX"}, {71, "FT817DIG"}, {101, "TT516"}, {102, "TT538"}, {103, "TT550"},
           {104, "TT550"}, {105, "TT565"}, {106, "TT585"}, {115, "RX320"}, {122, "EK890"},
           {123, "EK890"}, {126, "AR7030"}, {127, "DrakeR8"}, {128, "DrakeR8"}, {129, "DrakeR8"},
           {133, "GenericRadio"}, {138, "VX1700J2B"}, {151, "TT588Rad"}, {153, "SEA235"}},
          "P_SetChannel(ch5)");
  Add(t, "157", "TBus_SetChannel(ch5); TBus_SetTxChannel(ch5)");
  Add(t, "95", "HF90M_SelectMemory(ch5)");
  // This type selects the stored memory by number even with the memory option off, so its row is
  // the same in the memory option test below.
  Add(t, "165", "RF3200_SelectMemory(5)");
  Add(t, "110,111", "PCR_SetFrequencyMode(7100000,1)");
  // Tuning this type makes no driver call within the dispatcher. All that is logged is the start
  // of a timer, whose id differs from the 1049 used when frequency and mode are set directly.
  Add(t, "63", "Timer_Start(1045,10)");
  Add(t, "136", "Radio_StartTxdPulse(); BREAK on; Timer_Start(1053,100)");
  Add(t, "134", "RadioDll_Call(0,ch5)");
  // The lambda captures this rather than the pointer's value, because Fresh replaces ch5 for each
  // type after the lambda has been created.
  Check(t, [] {}, [this] { Radio_TuneChannel(ch5); }, "Radio_TuneChannel");
}

// With the memory option on, the types listed below recall a memory instead of being sent
// frequency and mode. Other types are not run here, so this test says nothing about them.
TEST_F(DispatchTable, TuneChannelWithMemoryOption) {
  Table t;
  AddEach(t,
          {{156, "JSB196"}, {167, "JSB176"}, {172, "JSB196GM"}, {61, "Micom"}, {97, "RF350ALK"},
           {98, "RF350ALK"}, {124, "Skanti"}, {141, "XK2100"}, {165, "RF3200"}},
          "P_SelectMemory(5)");
  Add(t, "142", "TK80_SelectMemory(slot,5)");
  Add(t, "143,144", "TK90_SelectMemory(slot,5)");
  for (int type : {156, 167, 172, 61, 97, 98, 124, 141, 142, 143, 144, 165}) {
    Fresh(type);
    Cfg()->radioMemoryChannels = 1;
    Observe();
    Radio_TuneChannel(ch5);
    Radio_SetCallObserverForTest(nullptr);
    // t[type] yields an empty string for a type without a row. A type added to the loop but not to
    // the table is therefore expected to log nothing, rather than being reported as forgotten.
    EXPECT_EQ(Log(), t[type]) << "radio type " << type;
  }
}

TEST_F(DispatchTable, SetFrequencyAndMode) {
  Table t;
  Add(t, "1", "GenericIcom_SetFrequency(7100000); GenericIcom_SetMode(1)");
  Add(t, "4-20,22-42,107,148,168,169", "Civ_SetFrequency(7100000); Civ_SetMode(1)");
  // Type 21 takes the mode first here, although Radio_TuneChannel sends it the frequency first
  // like its neighbours. That is why 21 is cut out of the range above.
  Add(t, "21", "Civ_SetMode(1); Civ_SetFrequency(7100000)");
  AddEach(t,
          {{2, "Codan"}, {3, "DX77T"}, {49, "JST245"}, {86, "HF2050"}, {87, "LCR2000"}, {88, "NRD345"},
           {89, "NRD525"}, {90, "NRD535"}, {91, "NRD535D"}, {92, "NRD545"}, {93, "WJ8711"},
           {94, "WJ8711"}, {99, "RF350KWT"}, {108, "RA6790GM"}, {109, "RA6830JD"},
           {112, "R3030STX1"}, {113, "R3030STX2"}, {114, "R3030STX3"}, {116, "RX330"},
           {117, "RX331"}, {118, "RX340"}, {119, "RX350"}, {120, "RF590"}, {121, "RF590A"},
           {130, "TCI8174"}, {145, "WJCSMA"}, {146, "AR8600"}, {147, "ARONE"}, {149, "EK2000"},
           {150, "R2411U"}, {155, "ADAT"}, {166, "RF1310"}},
          "P_SetFrequency(7100000); P_SetMode(1)");
  AddEach(t,
          {{64, "FT450"}, {65, "FT450"}, {80, "FT2000"}, {81, "FT2000"}, {82, "FTDX9000"},
           {139, "FT950"}, {140, "FT950"}, {142, "TK80"}, {143, "TK90"}, {144, "TK90"},
           {170, "FTDX5000"}, {171, "FTDX5000"}},
          "P_SetFrequency(slot,7100000); P_SetMode(slot,1)");
  Add(t, "53,57", "Kenwood_SetFrequency(slot,7100000); pause 200; Kenwood_SetMode(slot,0,0)");
  AddEach(t, {{163, "FLEX3000"}, {164, "FLEX5000"}},
          "P_SetFrequency(slot,7100000); pause 200; P_SetMode(slot,1)");
  Add(t, "152", "TT588Rem_SetFrequency(7100000); pause 200; TT588Rem_SetMode(1,0)");
  Add(t, "97,98", "RF350ALK_SetMode(1); pause 200; RF350ALK_SetFrequency(7100000)");
  // Transmit follows receive here: the transmit call gets 7100000, not the 7150000 of the record.
  // Radio_TuneChannel passes these types the channel's own transmit frequency.
  Add(t, "43-48",
      "IcomMarine_SetFrequency(slot,7100000); pause 200; IcomMarine_SetMode(slot,1); pause 200; "
      "IcomMarine_SetTxFrequency(slot,7100000)");
  // Unlike the row above, the record's own transmit frequency is used, and it is written between
  // the receive frequency and the mode.
  AddEach(t, {{156, "JSB196"}, {167, "JSB176"}, {172, "JSB196GM"}},
          "P_SetFrequency(7100000); pause 50; P_SetTxFrequency(7150000); pause 50; P_SetMode(1)");
  AddEach(t,
          {{66, "FT650"}, {70, "FT817"}, {72, "FT847"}, {73, "FT890"}, {74, "FT920"}, {76, "FT980"},
           {77, "FT990"}, {78, "FT1000MP"}, {83, "FRG100"}, {84, "FRG8800"}, {137, "VX1700"}},
          "P_SetMode(1); P_SetFrequency(7100000)");
  Add(t, "75", "FT920_SetMode(1); FT920_SetFrequency(7097875)");
  // Type 79 is written on VFO B here, on the plain frequency and mode calls in Radio_SetFrequency
  // and Radio_SetMode, and not at all by Radio_TuneChannel.
  Add(t, "79", "FT1000MP_SetModeVfoB(1); FT1000MP_SetFrequencyVfoB(7100000)");
  Add(t, "125", "AR5000_SetChannel(7100000); AR5000_SetMode(1)");
  Add(t, "51", "K505DSP_SetFrequency(7100000); K505DSP_SetMode(1); K505DSP_SetTxFrequency(7150000)");
  Add(t, "61", "Micom_SetChannelFrequency(ch0); Micom_SetModeFilter(1)");
  // Both the order and the transmit value differ from tuning. There the mode comes first and
  // transmit gets 7150000; here the mode comes last and transmit gets 7100000.
  Add(t, "100", "RF5022_SetFrequency(7100000); RF5022_SetTxFrequency(7100000); RF5022_SetMode(1)");
  Add(t, "158", "Civ_SetFrequency(7100000); Civ_SetMode(1); 2:Civ_SetFrequency(7100000); 2:Civ_SetMode(1)");
  Add(t, "160", "WJCSMA_SetFrequency(7100000); WJCSMA_SetMode(1); 2:Civ_SetFrequency(7100000); 2:Civ_SetMode(1)");
  // The only call in this row that receives the record's transmit frequency is
  // T4150_SetPaFrequency; the transmit calls proper repeat the receive pair.
  Add(t, "161,162",
      "T4150_SetFrequency(7100000); T4150_SetMode(1); T4150_SetPaFrequency(7150000); "
      "T4150_SetTxFrequency(7100000); T4150_SetTxMode(1)");
  Add(t, "173", "Furuno_SetFrequency(7100000); Furuno_SetMode(1); Furuno_SetTxFrequency(7100000)");
  // These drivers take a whole channel record, so the requested pair reaches them through channel
  // 0, which the log shows as ch0.
  AddEach(t,
          {{67, "FT757GX"}, {68, "FT767"}, {69, "FT600"}, {71, "FT817DIG"}, {85, "VR5000"},
           {102, "TT538"}, {103, "TT550"}, {104, "TT550"}, {106, "TT585"}, {115, "RX320"}, {122, "EK890"}, {123, "EK890"}, {124, "Skanti"}, {126, "AR7030"},
           {127, "DrakeR8"}, {128, "DrakeR8"}, {129, "DrakeR8"}, {133, "GenericRadio"},
           {138, "VX1700J2B"}, {141, "XK2100"}, {151, "TT588Rad"}, {153, "SEA235"}, {157, "TBus"}},
          "P_SetChannel(ch0)");
  Add(t, "95", "HF90M_SelectMemory(ch0)");
  Add(t, "96", "RF350_SetFrequencyAndMode(ch0)");
  // Storing the record reaches the TT-516's channel hook first.
  Add(t, "101", "TT516_OnChannelStored(ch0); TT516_SetChannel(ch0)");
  Add(t, "110,111", "PCR_SetFrequencyMode(7100000,1)");
  Add(t, "63", "Timer_Start(1049,10)");
  Add(t, "134", "RadioDll_Call(0,ch0)");
  // The record lives outside the database, so the resets in Fresh leave it alone and one copy
  // serves all types.
  ChannelRecord panel{};
  panel.number = 0;
  panel.rxFrequency = F;
  panel.rxMode = 1;
  panel.txFrequency = TF;
  panel.txMode = 0;
  panel.usage = 3;
  Check(t, [] {}, [&] { Radio_SetFrequencyAndMode(&panel); }, "Radio_SetFrequencyAndMode");
}

// Fills the frequency and mode tables side by side, since a type usually has the same prefix in
// both. A type with a row in just one of them is expected to stay silent in the other, as 125 and
// 142 do for the frequency.
void PassThroughRows(Table& f, Table& m) {
  // The prefix of a type can differ from the one in the channel tests: 71 goes through FT817 here
  // and FT817DIG there, 138 through VX1700 and VX1700J2B.
  std::map<int, const char*> own = {
      {2, "Codan"},      {3, "DX77T"},      {49, "JST245"},    {51, "K505DSP"},  {61, "Micom"},
      {66, "FT650"},     {67, "FT757GX"},   {68, "FT767"},     {70, "FT817"},    {71, "FT817"},
      {72, "FT847"},     {73, "FT890"},     {74, "FT920"},     {76, "FT980"},    {77, "FT990"},
      {78, "FT1000MP"},  {83, "FRG100"},    {84, "FRG8800"},   {85, "VR5000"},   {86, "HF2050"},
      {87, "LCR2000"},   {88, "NRD345"},    {89, "NRD525"},    {90, "NRD535"},   {91, "NRD535D"},
      {92, "NRD545"},    {93, "WJ8711"},    {94, "WJ8711"},    {96, "RF350"},    {97, "RF350ALK"},
      {98, "RF350ALK"},  {99, "RF350KWT"},  {101, "TT516"},    {102, "TT538"},   {103, "TT550"},
      {104, "TT550"},    {106, "TT585"},    {108, "RA6790GM"}, {109, "RA6830JD"}, {112, "R3030STX1"},
      {113, "R3030STX2"}, {114, "R3030STX3"}, {116, "RX330"},  {117, "RX331"},   {118, "RX340"},
      {119, "RX350"},    {120, "RF590"},    {121, "RF590A"},   {127, "DrakeR8"}, {128, "DrakeR8"},
      {129, "DrakeR8"},  {130, "TCI8174"},  {137, "VX1700"},   {138, "VX1700"},  {145, "WJCSMA"},
      {146, "AR8600"},   {147, "ARONE"},    {149, "EK2000"},   {150, "R2411U"},  {151, "TT588Rad"},
      {155, "ADAT"},     {156, "JSB196"},   {167, "JSB176"},   {172, "JSB196GM"}, {173, "Furuno"},
  };
  // Assigning through own[t] would silently replace an entry already in the map, so these ranges
  // must not overlap the types listed above.
  for (int t : Types("4-8,10,15,19,20,22-25,30-42,107,148,154,168,169,174,175")) own[t] = "Civ";
  AddEach(f, own, "P_SetFrequency(7100000)");
  // Mode 5 occurs in neither the test channel nor the panel record, so a 5 in the log can only
  // come from the argument of Radio_SetMode.
  AddEach(m, own, "P_SetMode(5)");
  std::map<int, const char*> slot = {
      {62, "SDR1000"}, {64, "FT450"},     {65, "FT450"},     {80, "FT2000"},   {81, "FT2000"},
      {82, "FTDX9000"}, {139, "FT950"},   {140, "FT950"},    {143, "TK90"},    {144, "TK90"},
      {163, "FLEX3000"}, {164, "FLEX5000"}, {170, "FTDX5000"}, {171, "FTDX5000"},
  };
  AddEach(f, slot, "P_SetFrequency(slot,7100000)");
  AddEach(m, slot, "P_SetMode(slot,5)");
  Add(f, "53,57", "Kenwood_SetFrequency(slot,7100000)");
  Add(m, "53,57", "Kenwood_SetMode(slot,5,0)");
  // A plain frequency change also moves the transmit side, so both calls get 7100000. The rows
  // below for 69, 100, 161, 162 and 166 do the same with their own calls.
  Add(f, "43-48", "IcomMarine_SetFrequency(slot,7100000); pause 50; IcomMarine_SetTxFrequency(slot,7100000)");
  Add(m, "43-48", "IcomMarine_SetMode(slot,5)");
  Add(f, "69", "FT600_SetFrequency(7100000); pause 50; FT600_SetFrequencyVfoB(7100000)");
  Add(m, "69", "FT600_SetMode(5)");
  Add(f, "75", "FT920_SetFrequency(7097875)");
  Add(m, "75", "FT920_SetMode(5)");
  Add(f, "79", "FT1000MP_SetFrequency(7100000)");
  Add(m, "79", "FT1000MP_SetMode(5)");
  Add(f, "100", "RF5022_SetFrequency(7100000); RF5022_SetTxFrequency(7100000)");
  Add(m, "100", "RF5022_SetMode(5)");
  Add(f, "161,162", "T4150_SetFrequency(7100000); T4150_SetTxFrequency(7100000)");
  Add(m, "161,162", "T4150_SetMode(5); T4150_SetTxMode(5)");
  Add(f, "166", "RF1310_SetFrequency(7100000); RF1310_SetTxFrequency(7100000)");
  Add(m, "166", "RF1310_SetMode(5); RF1310_SetTxMode(5)");
  Add(f, "158", "Civ_SetFrequency(7100000); 2:Civ_SetFrequency(7100000)");
  Add(m, "158", "Civ_SetMode(5); 2:Civ_SetMode(5)");
  Add(f, "160", "WJCSMA_SetFrequency(7100000); 2:Civ_SetFrequency(7100000)");
  Add(m, "160", "WJCSMA_SetMode(5); 2:Civ_SetMode(5)");
  Add(m, "125", "AR5000_SetMode(5)");
  Add(f, "141", "XK2100_SetFrequency(7100000)");
  Add(m, "141", "XK2100_SetMode(5)");
  Add(m, "142", "TK80_SetMode(slot,5)");
  Add(f, "152", "TT588Rem_SetFrequency(7100000)");
  Add(m, "152", "TT588Rem_SetDataMode(5)");
  // Channel 0 carries the pair; fresh state: last mode 0, last frequency 0.
  Add(f, "63", "Timer_Start(1049,10)");
  Add(m, "63", "Timer_Start(1049,10)");
  // One call takes both values, so the half that was not requested is filled from the remembered
  // state: a frequency of 7100000 goes out with mode 0, and mode 5 with frequency 0.
  Add(f, "110,111", "PCR_SetFrequencyMode(7100000,0)");
  Add(m, "110,111", "PCR_SetFrequencyMode(0,5)");
  // The map sorts its keys by pointer and not by text, so the order of iteration is not fixed. No
  // row depends on another, so this does not matter.
  for (auto [types, prefix] : std::map<const char*, const char*>{
           {"115", "RX320"}, {"122,123", "EK890"}, {"124", "Skanti"}, {"126", "AR7030"},
           {"153", "SEA235"}, {"157", "TBus"}}) {
    Add(f, types, std::string(prefix) + "_SetChannel(ch0)");
    Add(m, types, std::string(prefix) + "_SetChannel(ch0)");
  }
}

TEST_F(DispatchTable, PassThroughFrequencyAndMode) {
  Table f, m;
  PassThroughRows(f, m);
  Check(f, [] {}, [] { Radio_SetFrequency(F); }, "Radio_SetFrequency");
  Check(m, [] {}, [] { Radio_SetMode(5); }, "Radio_SetMode");
}

TEST_F(DispatchTable, SplitTransmitFrequency) {
  Table t;
  Add(t, "1", "GenericIcom_EqualizeVfos(); pause 100");
  Add(t, "5", "Civ_EqualizeVfos(); pause 100");
  // The other VFO is selected, written and left again, so the sequence must end with VFO 0
  // selected or later receive writes would land on the transmit side.
  Add(t, "19,20",
      "Civ_SelectVfo(1); pause 200; Civ_SetFrequency(7150000); pause 200; Civ_SetMode(0); pause 200; "
      "Civ_SelectVfo(0); pause 100");
  Add(t, "27-29",
      "Civ_SelectVfo(1); pause 100; Civ_SetFrequency(7150000); pause 100; Civ_SetMode(0); pause 100; "
      "Civ_SelectVfo(0); pause 100");
  Add(t, "22-25,32,33,154,174,175",
      "Civ_SelectMainSub(1); pause 100; Civ_SetFrequency(7150000); pause 100; Civ_SetMode(0); pause 100; "
      "Civ_SelectMainSub(0); pause 100");
  Add(t, "158,160", "2:Civ_SetFrequency(7150000); pause 200; 2:Civ_SetMode(0); pause 200");
  // The 7100000 is the last receive frequency, left behind by the tuning in the setup, and not the
  // channel's transmit frequency. The last two selections put receive on 0 and transmit on 1.
  Add(t, "53,57",
      "Kenwood_SelectRxVfo(slot,1); pause 100; Kenwood_SelectTxVfo(slot,0); pause 100; "
      "Kenwood_SetMode(slot,0,0); pause 100; Kenwood_SetTxFrequency(slot,7100000); pause 100; "
      "Kenwood_SelectRxVfo(slot,0); pause 100; Kenwood_SelectTxVfo(slot,1); pause 100");
  AddEach(t, {{163, "FLEX3000"}, {164, "FLEX5000"}},
          "P_SelectRxVfo(slot,1); pause 100; P_SelectTxVfo(slot,0); pause 100; P_SetMode(slot,0); pause 100; "
          "P_SetTxFrequency(slot,7100000); pause 100; P_SelectRxVfo(slot,0); pause 100; "
          "P_SelectTxVfo(slot,1); pause 100");
  Add(t, "69", "FT600_SetFrequencyVfoB(7150000); pause 100");
  Add(t, "74", "FT920_SetFrequencyVfoB(7150000); pause 100; FT920_SetModeVfoB(0); pause 100");
  Add(t, "75", "FT920_SetFrequencyVfoB(7147875); pause 100; FT920_SetModeVfoB(0); pause 100");
  Add(t, "77", "FT990_SetTxFrequency(); pause 100");
  AddEach(t, {{152, "TT588Rem"}, {156, "JSB196"}, {167, "JSB176"}, {172, "JSB196GM"}},
          "P_SetTxFrequency(7150000); pause 100");
  Add(t, "161,162", "T4150_SetTxFrequency(7150000); pause 200; T4150_SetTxMode(0); pause 200");
  Add(t, "173", "Furuno_SetTxFrequency(7150000)");
  Add(t, "100", "RF5022_SetTxFrequency(7150000)");
  Add(t, "166", "RF1310_SetTxFrequency(7150000); RF1310_SetTxMode(0)");
  // For types 97 and 155 no frequency is sent. The expected call is the same one that
  // Radio_ScanStop makes for them.
  Add(t, "97", "RF350ALK_SendComma0()");
  Add(t, "155", "ADAT_ScanStop()");
  // The channel is tuned first (so the last receive frequency is known) and
  // is the one at the scan pointer.
  auto setup = [this] {
    // Radio_SetTxFrequency takes no argument and works on the channel at the scan pointer, so the
    // pointer has to be moved onto a channel before the call.
    Db_NextScanChannel();
    Radio_TuneChannel(ch5);
  };
  Check(t, setup, [] { Radio_SetTxFrequency(); }, "Radio_SetTxFrequency");
}

// The first call is not observed and only leaves 7150000 behind as the last transmit frequency.
// The second then asks for the same value: types 5, 19, 69 and 173 must log nothing, not even a
// pause, while the other five must log again.
TEST_F(DispatchTable, SplitIsSentOnlyWhenChangedExceptForTheEveryTimeTypes) {
  for (int type : {5, 19, 69, 173, 53, 100, 166, 97, 155}) {
    Fresh(type);
    Db_SetCurrentChannel(5);
    Radio_SetTxFrequency();
    EXPECT_EQ(Radio_LastTxFrequency(), TF);
    Observe();
    Radio_SetTxFrequency();
    Radio_SetCallObserverForTest(nullptr);
    bool everyTime = type == 53 || type == 100 || type == 166 || type == 97 || type == 155;
    EXPECT_EQ(Log().empty(), !everyTime) << "radio type " << type;
  }
}

TEST_F(DispatchTable, ScanStartAndStop) {
  Table on, off;
  Add(on, "1", "GenericIcom_SplitOn(); pause 200");
  Add(off, "1", "GenericIcom_SplitOff(); pause 200");
  Add(on, "5,19,20,22-25,27-29,32,33,154,174,175", "Civ_SplitOn(); pause 200");
  // Types 30 and 31 appear only in this row: they get a split-off when a scan stops but nothing
  // when one starts.
  Add(off, "5,19,20,22-25,27-29,32,33,154,174,175,30,31", "Civ_SplitOff(); pause 200");
  Add(on, "53", "Kenwood_SelectRxVfo(slot,0); pause 100; Kenwood_SelectTxVfo(slot,1); pause 200");
  // Types 53 and 57 differ only in the first pause on starting, 100 against 200. On stopping they
  // share one row.
  Add(on, "57", "Kenwood_SelectRxVfo(slot,0); pause 200; Kenwood_SelectTxVfo(slot,1); pause 200");
  Add(off, "53,57", "Kenwood_SelectRxVfo(slot,0); pause 200; Kenwood_SelectTxVfo(slot,0); pause 200");
  AddEach(on, {{163, "FLEX3000"}, {164, "FLEX5000"}},
          "P_SelectRxVfo(slot,0); pause 100; P_SelectTxVfo(slot,1); pause 200");
  AddEach(off, {{163, "FLEX3000"}, {164, "FLEX5000"}},
          "P_SelectRxVfo(slot,0); pause 200; P_SelectTxVfo(slot,0); pause 200");
  AddEach(on, {{74, "FT920"}, {75, "FT920"}, {77, "FT990"}, {79, "FT1000MP"}}, "P_ScanStart(); pause 200");
  AddEach(off, {{74, "FT920"}, {75, "FT920"}, {77, "FT990"}, {79, "FT1000MP"}}, "P_ScanStop(); pause 200");
  Add(on, "97,98", "RF350ALK_SendComma1()");
  Add(off, "97", "RF350ALK_SendComma0()");
  Add(off, "98", "RF350ALK_ScanStop(); pause 20; RF350ALK_SendComma0(); pause 20");
  Add(on, "152", "TT588Rem_ScanStart()");
  Add(off, "152", "TT588Rem_ScanStop()");
  Add(on, "155", "ADAT_ScanStart()");
  Add(off, "155", "ADAT_ScanStop()");
  Check(on, [] {}, [] { Radio_ScanStart(); }, "Radio_ScanStart");
  // Fresh runs before each type, so the stop is tested without a start before it: the expected
  // calls go out whether or not a scan was begun.
  Check(off, [] {}, [] { Radio_ScanStop(); }, "Radio_ScanStop");
}

TEST_F(DispatchTable, AntennaTuneAndChannelStored) {
  Table tune, stored;
  // Antenna tuning calls Atu_TuneChannel for each type, including 0 and those without a driver, so
  // the table is filled completely first. The two exceptions are then assigned directly, since Add
  // would reject them as duplicates.
  for (int type = 0; type <= 175; ++type) tune[type] = "Atu_TuneChannel()";
  tune[67] = "Atu_TuneChannel(); FT757GX_TuneAntenna()";
  tune[124] = "Atu_TuneChannel(); Skanti_TuneAntenna()";
  // Only type 101 reacts to a stored channel. The same hook shows up with ch0 in its
  // Radio_SetFrequencyAndMode row, ahead of the channel call.
  stored[101] = "TT516_OnChannelStored(ch5)";
  Check(tune, [] {}, [] { Radio_TuneAntenna(); }, "Radio_TuneAntenna");
  Check(stored, [] {}, [this] { Radio_OnChannelStored(ch5); }, "Radio_OnChannelStored");
}

}  // namespace
