// Receive parser and call interpreter: word scripts in, the events the
// parser reports, what is posted to the link state machine, stored LQA/AMD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "../../core/ui_capture.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/word/word_modes.h"
#include "ale/frame/word_builder.h"
#include "ale/link/link_sm.h"
#include "ale/lp/lp.h"
#include "ale/lp/lp_time.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"

namespace {

std::vector<int> g_parsed;         // parser -> interpreter
std::vector<std::string> g_texts;  // field text with each parser event
std::vector<int> g_posted;         // interpreter -> link state machine
std::vector<int> g_monitor;
int g_linkState = 0;
OtherAddressRecord *g_station = nullptr;

void Observe(int ev, const char *text) {
  g_parsed.push_back(ev);
  g_texts.emplace_back(text ? text : "");
}
void PostLink(int ev) { g_posted.push_back(ev); }
void PostMonitor(int ev) { g_monitor.push_back(ev); }
int LinkState() { return g_linkState; }
OtherAddressRecord *Station() { return g_station; }

// A word from a preamble and three characters (blank-padded with '@' for
// addresses by the caller's choice of text).
uint32_t W(int pre, const char *c) {
  return (uint32_t(pre & 7) << 21) | (uint32_t(c[0] & 0x7F) << 14) | (uint32_t(c[1] & 0x7F) << 7) |
         uint32_t(c[2] & 0x7F);
}

constexpr uint32_t kBad = 0xFFFFFFFFu;  // marks a bad word in a script
// A word read with too many errors that still decoded to w.
constexpr uint32_t BadOf(uint32_t w) { return 0x80000000u | w; }

struct Parse : ::testing::Test {
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
  void SetUp() override {
    g_parsed.clear();
    g_texts.clear();
    g_posted.clear();
    g_monitor.clear();
    g_linkState = 0;
    g_station = nullptr;
    Observed();
    Db_SetOwnAddress("ABC", 0);
    ChannelRecord *ch = Db_GetChannel(1);
    ch->inUse = 1;
    ch->selfAddress = 0;
    Db_SetCurrentChannel(1);
  }
  // What the parser concludes is observed here, on the engine in charge.
  static void Observed() {
    AleRx_SetEventObserverForTest(Observe);
    AleRx_SetPostHooksForTest(PostLink, PostMonitor);
    AleRx_SetLinkViewForTest(LinkState, Station);
  }
  static void Feed(uint32_t w, double sinad = 100.0, int votes = 2) {
    AleWordRecord r;
    std::memset(&r, 0, sizeof r);
    r.bad = (w & 0x80000000u) ? 1 : 0;
    r.word = (w == kBad) ? 0x123456 : (w & 0xFFFFFF);
    r.sinad = sinad;
    r.voteErrors = votes;
    AleRx_OnWord2G(r);
  }
  static void Frame(const std::vector<uint32_t> &words) {
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    for (uint32_t w : words) Feed(w);
  }
  // Posted events without the frame begin.
  static std::vector<int> Posted() {
    std::vector<int> out;
    for (int e : g_posted)
      if (e != EV_RX_FRAME_BEGIN) out.push_back(e);
    return out;
  }
};

using V = std::vector<int>;

TEST_F(Parse, FieldsCloseInOrderAndBadWordEndsTerminator) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(g_parsed, (V{EV_RX_TO, EV_RX_TO, EV_RX_MESSAGE_SECTION, EV_RX_THIS_IS,
                         EV_RX_FRAME_END}));
  EXPECT_EQ(g_texts[0], "ABC");
  EXPECT_EQ(g_texts[3], "XYZ");
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
  EXPECT_STREQ(AleRx_GetLastCaller(), "XYZ");
  EXPECT_EQ(AleRx_GetReceivedCallKind(), 1);
  OtherAddressRecord *xyz = Db_FindOtherAddress("XYZ");
  ASSERT_NE(xyz, nullptr);
  EXPECT_EQ(xyz->lqa[1].measuredAge, 0);
  EXPECT_EQ(AleRx_GetParserState(), 0);
}

// The word after the terminator is noise that passed the quality limits (seen on a
// real channel after a net member's response): a FROM or REP word cannot follow a
// THIS IS field. It ends the frame like a bad word, so the call is concluded; taken as
// a parser error it left the frame open and the response was lost.
TEST_F(Parse, UnfittingGoodWordAfterTheTerminatorEndsTheFrame) {
  for (int pre : {PREAMBLE_FROM, PREAMBLE_REP}) {
    SCOPED_TRACE(pre);
    g_parsed.clear();
    g_posted.clear();
    Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), W(pre, "Q1R")});
    EXPECT_EQ(g_parsed, (V{EV_RX_TO, EV_RX_MESSAGE_SECTION, EV_RX_THIS_IS, EV_RX_FRAME_END}));
    EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
    EXPECT_EQ(AleRx_GetParserState(), 0);
  }
  // The terminator's own continuation still goes on: TIS XYZ, DATA 123 is "XYZ123".
  g_parsed.clear();
  g_texts.clear();
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), W(PREAMBLE_DATA, "123"), kBad});
  ASSERT_EQ(g_parsed, (V{EV_RX_TO, EV_RX_MESSAGE_SECTION, EV_RX_THIS_IS, EV_RX_FRAME_END}));
  EXPECT_EQ(g_texts[2], "XYZ123");
}

// A calling word (TO, THRU) after the terminator ends the frame just the same, and is
// the first word of the frame sent right behind it (an answer in the call's word
// timing): that frame begins with it and is concluded in turn.
TEST_F(Parse, CallingWordAfterTheTerminatorBeginsTheNextFrame) {
  for (int pre : {PREAMBLE_THRU, PREAMBLE_TO}) {
    SCOPED_TRACE(pre);
    g_parsed.clear();
    g_posted.clear();
    g_texts.clear();
    Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), W(pre, "Q1R"), W(PREAMBLE_TIS, "PQR"), kBad});
    EXPECT_EQ(g_parsed, (V{EV_RX_TO, EV_RX_MESSAGE_SECTION, EV_RX_THIS_IS, EV_RX_FRAME_END,
                           pre == PREAMBLE_TO ? EV_RX_TO : EV_RX_THRU, EV_RX_MESSAGE_SECTION,
                           EV_RX_THIS_IS, EV_RX_FRAME_END}));
    ASSERT_EQ(g_texts.size(), 8u);
    EXPECT_EQ(g_texts[4], "Q1R");
    EXPECT_EQ(g_texts[6], "PQR");
    // The call for this station, then a frame begin, then the other frame's end.
    EXPECT_EQ(g_posted.front(), EV_RX_FRAME_BEGIN);
    EXPECT_EQ(std::count(g_posted.begin(), g_posted.end(), EV_RX_FRAME_BEGIN), 2);
    EXPECT_EQ(Posted().front(), EV_FRAME_FOR_ME);
    EXPECT_EQ(AleRx_GetParserState(), 0);
  }
}

// A parser error drops word sync; when the rest of the frame is never heard again (a
// weak answer), the frame stayed open and the caller waiting for it waited for ever.
// Each word time then missed counts as a bad word of the frame: an address field ends
// on the sixth in a row (the error counts as one), a terminator field at once.
TEST_F(Parse, MissedWordsEndAFrameLeftOpenByAParserError) {
  struct Case {
    const char *what;
    std::vector<uint32_t> words;
    int missedBeforeEnd;  // missed words that leave it open
    V posted;
  } cases[] = {
      {"FROM field after the call's TO field",
       {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC"), W(PREAMBLE_FROM, "a!b")},
       4,
       {EV_RX_FRAME_END}},
      {"TO field", {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_DATA, "DEF"), W(PREAMBLE_DATA, "GHI")}, 4,
       {EV_RX_FRAME_END}},
      {"THIS IS field",
       {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), W(PREAMBLE_DATA, "a!b")},
       0,
       {EV_RX_FRAME_END}},  // the field with the unreadable word names no caller
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_parsed.clear();
    g_posted.clear();
    Frame(c.words);
    ASSERT_EQ(g_parsed.back(), EV_PARSER_ERROR);
    for (int k = 0; k < c.missedBeforeEnd; ++k) AleRx_OnWordMissed();
    EXPECT_EQ(Posted(), V{}) << "still open";
    EXPECT_NE(AleRx_GetParserState(), 0);
    AleRx_OnWordMissed();
    EXPECT_EQ(g_parsed.back(), EV_RX_FRAME_END);
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(AleRx_GetParserState(), 0);
    AleRx_OnWordMissed();  // one more, late: no frame is open
    EXPECT_EQ(Posted(), c.posted);
  }
}

struct Script {
  const char *name;
  std::vector<uint32_t> words;
  void (*setup)();
  V posted;
  V monitor;
  int kind;
};

void NoSetup() {}
void AllcallOn() { Db_EnableAllcall(); }
void AllcallOff() { Db_DisableAllcall(); }
void AnycallOn() { Db_EnableAnycall(); }
void AnycallOff() { Db_DisableAnycall(); }
void WildOn() { Db_EnableWildcard(); }
void WildOff() { Db_DisableWildcard(); }
void Net() {
  const char *names[] = {"NET", "ABC", "DEF"};
  Db_DefineNet(names, 3);
}

TEST_F(Parse, ScriptTable) {
  const uint32_t toA = W(PREAMBLE_TO, "ABC"), toD = W(PREAMBLE_TO, "DEF");
  const uint32_t tis = W(PREAMBLE_TIS, "XYZ"), tws = W(PREAMBLE_TWAS, "XYZ");
  const Script cases[] = {
      {"individual", {toA, toA, tis, kBad}, NoSetup, {EV_FRAME_FOR_ME}, {}, 1},
      {"individual clear", {toA, toA, tws, kBad}, NoSetup, {EV_FRAME_FOR_ME_CLEAR}, {}, 1},
      {"other station",
       {toD, toD, tis, kBad},
       NoSetup,
       {EV_FRAME_NOT_FOR_ME, EV_FRAME_NOT_FOR_ME},
       {EV_FRAME_NOT_FOR_ME},
       1},
      {"other station clear",
       {toD, tws, kBad},
       NoSetup,
       {EV_FRAME_NOT_FOR_ME_CLEAR},
       {EV_FRAME_NOT_FOR_ME_CLEAR},
       1},
      {"group", {toA, toD, toA, toD, tis, kBad}, NoSetup, {EV_FRAME_FOR_ME}, {}, 3},
      {"net", {W(PREAMBLE_TO, "NET"), W(PREAMBLE_TO, "NET"), tis, kBad}, Net,
       {EV_FRAME_FOR_ME}, {}, 2},
      {"allcall on", {W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TO, "@?@"), tis, kBad}, AllcallOn,
       {EV_FRAME_FOR_ME}, {}, 5},
      {"allcall clear", {W(PREAMBLE_TO, "@?@"), tws, kBad}, AllcallOn,
       {EV_FRAME_GLOBAL_CLEAR}, {}, 5},
      {"allcall off",
       {W(PREAMBLE_TO, "@?@"), tis, kBad},
       AllcallOff,
       {EV_FRAME_NOT_FOR_ME, EV_FRAME_NOT_FOR_ME},
       {EV_FRAME_NOT_FOR_ME},
       0},
      {"anycall on", {W(PREAMBLE_TO, "@@?"), tis, kBad}, AnycallOn, {EV_FRAME_FOR_ME}, {}, 4},
      {"anycall off",
       {W(PREAMBLE_TO, "@@?"), tis, kBad},
       AnycallOff,
       {EV_FRAME_NOT_FOR_ME, EV_FRAME_NOT_FOR_ME},
       {EV_FRAME_NOT_FOR_ME},
       0},
      {"selective allcall on", {W(PREAMBLE_TO, "@C@"), tis, kBad}, AllcallOn,
       {EV_FRAME_FOR_ME}, {}, 5},
      {"selective allcall to another suffix", {W(PREAMBLE_TO, "@Q@"), tis, kBad}, AllcallOn,
       {EV_RX_FRAME_END}, {}, 0},
      {"selective allcall off",
       {W(PREAMBLE_TO, "@C@"), tis, kBad},
       AllcallOff,
       {EV_FRAME_NOT_FOR_ME},
       {EV_FRAME_NOT_FOR_ME},
       0},
      {"selective anycall on", {W(PREAMBLE_TO, "@BC"), tis, kBad}, AnycallOn,
       {EV_FRAME_FOR_ME}, {}, 4},
      {"selective anycall by the last character", {W(PREAMBLE_TO, "@@C"), tis, kBad}, AnycallOn,
       {EV_FRAME_FOR_ME}, {}, 4},
      {"selective anycall off",
       {W(PREAMBLE_TO, "@BC"), tis, kBad},
       AnycallOff,
       {EV_FRAME_NOT_FOR_ME},
       {EV_FRAME_NOT_FOR_ME},
       0},
      {"wildcard on", {W(PREAMBLE_TO, "AB?"), tis, kBad}, WildOn, {EV_FRAME_FOR_ME}, {}, 4},
      {"wildcard off is ignored", {W(PREAMBLE_TO, "AB?"), tis, kBad}, WildOff,
       {EV_RX_FRAME_END}, {}, 0},
      {"sounding tis", {tis, tis, kBad}, NoSetup, {EV_RX_THIS_IS_SOUND}, {}, 0},
      {"sounding tws", {tws, tws, kBad}, NoSetup, {EV_RX_THIS_WAS_SOUND}, {}, 0},
      {"five bad words inside a TO field are parsed",
       {toA, BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), toA, tis, kBad},
       NoSetup,
       {EV_FRAME_FOR_ME},
       {},
       1},
      {"sixth bad word ends the frame",
       {toA, BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA)},
       NoSetup,
       {EV_RX_FRAME_END},
       {},
       1},
      {"a bad terminator word between calling words is dropped",
       {toA, BadOf(tis), toA, BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA), BadOf(toA)},
       NoSetup,
       {EV_RX_FRAME_END},
       {},
       1},
      {"a bad terminator word that ends the frame concludes it",
       {toA, toA, BadOf(tis), kBad},
       NoSetup,
       {EV_FRAME_FOR_ME},
       {},
       1},
      {"a bad terminator word is passed over for the good one",
       {toA, BadOf(tis), tis, kBad},
       NoSetup,
       {EV_FRAME_FOR_ME},
       {},
       1},
      {"parser error mid-frame", {toA, W(PREAMBLE_DATA, "@@@"), W(PREAMBLE_DATA, "@@@"), tis, kBad},
       NoSetup, {EV_FRAME_FOR_ME}, {}, 1},
  };
  for (const Script &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.setup();
    Frame(c.words);
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(g_monitor, c.monitor);
    EXPECT_EQ(AleRx_GetReceivedCallKind(), c.kind);
    EXPECT_EQ(AleRx_GetParserState(), 0);
  }
}

// Seen on a fading channel: the call's last TO word read bad with a TIS preamble
// and wrong characters; taken as the terminator it concluded a call from "O7N".
TEST_F(Parse, BadWordWithATerminatorPreambleDoesNotNameTheCaller) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC"), BadOf(W(PREAMBLE_TIS, "O7N")),
         W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(g_parsed, (V{EV_RX_TO, EV_RX_TO, EV_RX_MESSAGE_SECTION, EV_RX_THIS_IS,
                         EV_RX_FRAME_END}));
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
  EXPECT_STREQ(AleRx_GetLastCaller(), "XYZ");
  EXPECT_EQ(Db_FindOtherAddress("O7N"), nullptr);
}

TEST_F(Parse, StateTwoDataIsErrorRepContinues) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_DATA, "DEF"), W(PREAMBLE_DATA, "GHI")});
  EXPECT_EQ(g_parsed, (V{EV_PARSER_ERROR}));
  Feed(W(PREAMBLE_REP, "GHI"));
  Feed(W(PREAMBLE_TIS, "XYZ"));
  ASSERT_GE(g_texts.size(), 2u);
  EXPECT_EQ(g_parsed[1], EV_RX_TO);
  EXPECT_EQ(g_texts[1], "ABCDEFGHI");
}

TEST_F(Parse, ThruClosesRepFieldAsThruAndFirstWordAsTo) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_DATA, "DEF"), W(PREAMBLE_REP, "GHI"),
         W(PREAMBLE_THRU, "JKL")});
  EXPECT_EQ(g_parsed, (V{EV_RX_THRU}));
  aletest::TrialEngine second;  // the next frame on a parser that saw nothing
  Observed();
  g_parsed.clear();
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_THRU, "JKL")});
  EXPECT_EQ(g_parsed, (V{EV_RX_TO}));
}

TEST_F(Parse, SecondFrameEndAfterConclusionPostsFrameEnd) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), kBad});
  AleRx_ParseWord(kRxEndOfFrame);
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME, EV_RX_FRAME_END}));
}

TEST_F(Parse, FrameBeginEndsAFrameLeftOpen) {
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Feed(W(PREAMBLE_TO, "ABC"));
  Feed(W(PREAMBLE_TIS, "XYZ"));
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  EXPECT_EQ(g_posted, (V{EV_RX_FRAME_BEGIN, EV_FRAME_FOR_ME, EV_RX_FRAME_BEGIN}));
  EXPECT_EQ(AleRx_GetParserState(), 0);
}

// The frame left open ends, but the word sync, which already follows the new
// frame, is left as it is; the protection step reads the new frame afresh.
TEST_F(Parse, FrameBeginKeepsTheNewFramesWordSync) {
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Feed(W(PREAMBLE_TO, "ABC"));  // then sync is lost without a conclusion
  ASSERT_NE(AleRx_GetParserState(), 0);
  FskDemod_SetWordSync();  // the decoders have found the next frame
  Lp_SetRxAmdText();       // the old frame left the protection step counting text
  g_posted.clear();
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  // It had no terminator: it was no frame, and nothing is concluded of it.
  EXPECT_EQ(g_posted, (V{EV_RX_FRAME_BEGIN}));
  EXPECT_EQ(AleRx_GetParserState(), 0);
  EXPECT_EQ(FskDemod_HasWordSync(), 1);
  EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH);
  Lp_SetRxAmdText();
  // A frame that ends by itself still resets them.
  Feed(W(PREAMBLE_TO, "ABC"));
  AleRx_ParseWord(kRxEndOfFrame);
  EXPECT_EQ(FskDemod_HasWordSync(), 0);
  EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH);
}

// The first word of a response read a moment early gives a wrong reading
// that passed; word sync then finds the frame at its right timing and begins
// it again. The caller waiting for the response must not take the fragment
// for a frame that ended its wait (the call failed on it under protection).
TEST_F(Parse, FragmentClosedByAFrameBeginDoesNotEndTheWaitForTheResponse) {
  OtherAddressRecord called{};
  std::strcpy(called.name, "KLM");
  g_station = &called;
  g_linkState = 10;  // waiting for the response to an individual call
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Feed(W(PREAMBLE_TO, "Q7Z"));
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "KLM"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
  // A fragment with its terminator was a frame: it is concluded as one.
  g_posted.clear();
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Feed(W(PREAMBLE_TO, "ABC"));
  Feed(W(PREAMBLE_TIS, "XYZ"));
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "KLM"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_NOT_FOR_ME, EV_FRAME_FOR_ME}));
}

TEST_F(Parse, ResponseOnlyFromTheCalledStation) {
  OtherAddressRecord called{};
  std::strcpy(called.name, "KLM");
  g_station = &called;
  g_linkState = 10;  // waiting for the response to an individual call
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_NOT_FOR_ME}));
  g_posted.clear();
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "KLM"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
  // Outside the wait, a call from anyone is a call.
  g_posted.clear();
  g_linkState = 2;
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
}

TEST_F(Parse, AmdStoredForMe) {
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_CMD, "HEL"), W(PREAMBLE_DATA, "LO "),
         W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));
  const AmdStoreEntry *store = Db_GetAmdStore();
  bool found = false;
  for (int i = 0; i < 50 && !found; ++i)
    found = store[i].valid && std::strcmp(store[i].text, "HELLO ") == 0 &&
            std::strcmp(store[i].sender, "XYZ") == 0;
  EXPECT_TRUE(found);
  EXPECT_STREQ(AleRx_GetLastAmd(), "HELLO ");
}

TEST_F(Parse, AmdOver90CharactersRaisesNoEvent) {
  std::vector<uint32_t> words = {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_CMD, "AAA")};
  for (int i = 1; i < 31; ++i) words.push_back(W(i % 2 ? PREAMBLE_DATA : PREAMBLE_REP, "BBB"));
  words.push_back(W(PREAMBLE_TIS, "XYZ"));
  Frame(words);
  for (int e : g_parsed) EXPECT_NE(e, EV_RX_AMD);
  EXPECT_EQ(AleRx_GetLastAmd(), nullptr);
}

// A message is taken only from a CMD word read good, and shown only when every word
// of it is text. Near the noise floor TO AAA read 15 symbols off its boundary
// decodes to the CMD word "P(0" (worked out from the standard's coding): taken for an
// AMD's first word it gave messages nobody sent, shown with three 0x95 characters
// for each word that was no text.
TEST_F(Parse, AMessageIsShownOnlyFromAGoodCmdWordAndOnlyAsText) {
  const uint32_t noText = (uint32_t(PREAMBLE_DATA) << 21) | (0x01u << 14) | (uint32_t('L') << 7) | 'O';
  struct Case {
    const char *what;
    std::vector<uint32_t> message;
    const char *shown;  // nullptr: no AMD
  } cases[] = {
      {"good CMD word, text", {W(PREAMBLE_CMD, "HEL"), W(PREAMBLE_DATA, "LO ")}, "HELLO "},
      {"CMD word read bad", {BadOf(W(PREAMBLE_CMD, "HEL")), W(PREAMBLE_DATA, "LO ")}, nullptr},
      {"the CMD word of TO AAA read off its boundary", {BadOf(W(PREAMBLE_CMD, "P(0")), BadOf(W(PREAMBLE_CMD, "P(0"))},
       nullptr},
      {"a word that is no text", {W(PREAMBLE_CMD, "HEL"), noText}, nullptr},
      {"a word that is no text, read bad", {W(PREAMBLE_CMD, "HEL"), BadOf(noText), W(PREAMBLE_REP, "ABC")}, nullptr},
      {"orderwire text from a bad CMD word", {BadOf(W(PREAMBLE_CMD, "\x00" "AB")), W(PREAMBLE_DATA, "CDE")},
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    aletest::FreshEngine fresh;
    SetUp();
    CapturePort ui;
    std::vector<uint32_t> words = {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC")};
    words.insert(words.end(), c.message.begin(), c.message.end());
    words.push_back(W(PREAMBLE_TIS, "XYZ"));
    words.push_back(kBad);
    Frame(words);
    EXPECT_EQ(Posted(), (V{EV_FRAME_FOR_ME}));  // the call itself is concluded
    const int amdEvents = int(std::count(g_parsed.begin(), g_parsed.end(), EV_RX_AMD)) +
                          int(std::count(g_parsed.begin(), g_parsed.end(), EV_RX_QAMD));
    int stored = 0;
    const AmdStoreEntry *store = Db_GetAmdStore();
    for (int i = 0; i < 100; ++i) stored += store[i].valid ? 1 : 0;
    int amdLines = 0;
    for (const std::string &e : ui.Events()) {
      amdLines += e.find("][AMD][") != std::string::npos ? 1 : 0;
      for (unsigned char ch : e) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "shown: " << e;
    }
    if (c.shown) {
      EXPECT_EQ(amdEvents, 1);
      EXPECT_EQ(stored, 1);
      EXPECT_EQ(amdLines, 1);
      EXPECT_STREQ(AleRx_GetLastAmd(), c.shown);
    } else {
      EXPECT_EQ(amdEvents, 0);
      EXPECT_EQ(stored, 0);
      EXPECT_EQ(amdLines, 0);
      EXPECT_EQ(AleRx_GetLastAmd(), nullptr);
    }
  }
}

TEST_F(Parse, FieldTextStaysBounded) {
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Feed(W(PREAMBLE_TO, "ABC"));
  for (int i = 0; i < 60; ++i) {
    Feed(W(i % 2 ? PREAMBLE_REP : PREAMBLE_DATA, "DEF"));
    EXPECT_LE(AleRx_GetTextLength(), kRxTextMax);
  }
  Feed(W(PREAMBLE_TIS, "XYZ"));
  for (int e : g_parsed) EXPECT_NE(e, EV_RX_TO);  // not a valid address
  Feed(kBad);
  EXPECT_EQ(AleRx_GetParserState(), 0);
}

// Words as the transmitter builds them, through the receiver: both CRC
// sections of one frame check good; a changed character checks bad.
TEST_F(Parse, CrcFromTheWordBuildersVerifiesTwice) {
  std::vector<uint32_t> words = {W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC")};
  AleTx_CrcInit();  // the transmitter restarts after its TO addresses
  uint32_t buf[40];
  int n = AleTx_BuildAmdWords("HELLO THERE", buf);
  n += AleTx_BuildCrcWord(buf + n);
  const int first = n;
  n += AleTx_BuildAmdWords("SECOND ONE", buf + n);
  n += AleTx_BuildCrcWord(buf + n);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  for (uint32_t w : words) Feed(w);
  for (int i = 0; i < n; ++i) {
    Feed(buf[i] & 0xFFFFFF);
    if (i == first - 1) {
      EXPECT_EQ(AleRx_GetAmdCrcState(), 2) << "first section";
    }
  }
  EXPECT_EQ(AleRx_GetAmdCrcState(), 2) << "second section";

  // One character changed in the second AMD.
  Feed(W(PREAMBLE_TIS, "XYZ"));
  Feed(kBad);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  for (uint32_t w : words) Feed(w);
  for (int i = 0; i < n; ++i) {
    uint32_t w = buf[i] & 0xFFFFFF;
    if (i == first + 1) w ^= 1;
    Feed(w);
  }
  EXPECT_EQ(AleRx_GetAmdCrcState(), 3);
}

TEST_F(Parse, TimeExchangeIsReceivedForMe) {
  uint32_t tx[3];
  ASSERT_EQ(TimeEx_BuildWords(0, tx), 3);
  Frame({W(PREAMBLE_TO, "ABC"), tx[0] & 0xFFFFFF, tx[1] & 0xFFFFFF, tx[2] & 0xFFFFFF});
  EXPECT_EQ(CmdWord_GetState(), 39);
  Feed(W(PREAMBLE_TIS, "XYZ"));
  EXPECT_EQ(TimeEx_LastReceivedThirdWord(), 0xE00000u);
}

TEST_F(Parse, ReportedLqaStoredOnceAtThisIs) {
  // LQA word: request bit, SINAD 20, BER field 5 (25 errors-worth).
  const uint32_t lqa = 0xD84000u | 0x2000u | (20u << 5) | 5u;
  OtherAddressRecord known{};
  std::strcpy(known.name, "XYZ");
  ASSERT_NE(Db_AddOtherAddress(&known), nullptr);
  Frame({W(PREAMBLE_TO, "ABC"), lqa});
  EXPECT_EQ(AleRx_LqaRequested(), 1);
  Feed(W(PREAMBLE_TIS, "XYZ"));
  Feed(kBad);
  EXPECT_EQ(AleRx_LqaRequested(), 0);
  OtherAddressRecord *xyz = Db_FindOtherAddress("XYZ");
  ASSERT_NE(xyz, nullptr);
  EXPECT_EQ(xyz->lqa[1].reportedAge, 0);
}

TEST_F(Parse, CallAndSoundingLinesPrinted) {
  CapturePort ui;
  Db_EnableDisplayQrz();
  Frame({W(PREAMBLE_TIS, "XYZ"), W(PREAMBLE_TIS, "XYZ"), kBad});
  bool seen = false;
  for (const std::string &e : ui.Events()) seen |= e.find("XYZ") != std::string::npos;
  EXPECT_TRUE(seen);
}

// The special TO fields reach the interpreter with their own texts: "@@@"
// as it is, the global allcall as the channel's self address.
TEST_F(Parse, SpecialToFieldTexts) {
  Frame({W(PREAMBLE_TO, "@@@"), W(PREAMBLE_TIS, "XYZ"), kBad});
  ASSERT_FALSE(g_parsed.empty());
  EXPECT_EQ(g_parsed[0], EV_RX_TO);
  EXPECT_EQ(g_texts[0], "@@@");
  g_parsed.clear();
  g_texts.clear();
  Frame({W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TIS, "XYZ"), kBad});
  ASSERT_FALSE(g_parsed.empty());
  EXPECT_EQ(g_parsed[0], EV_RX_ALLCALL);
  EXPECT_EQ(g_texts[0], "ABC");
}

// A clear to every station ("@?@" ended by THIS WAS) from the station this one is
// linked with ends the link also where answering allcalls is off: the other end
// has gone (a remote client's DISCONNECT, a Clear Global Allcall). From a station
// of no link, or as a call (THIS IS), it stays a frame between others.
TEST_F(Parse, GlobalClearFromTheLinkedStationWithAllcallsOff) {
  AllcallOff();
  g_linkState = LS_LINKED_IDLE;
  LinkedTable_Add("XYZ");
  ASSERT_EQ(LinkedTable_Contains("XYZ"), 1);
  Frame({W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TWAS, "XYZ"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_GLOBAL_CLEAR}));
  EXPECT_EQ(AleRx_GetReceivedCallKind(), CALL_ALLCALL);
  g_posted.clear();
  Frame({W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TWAS, "KLM"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_NOT_FOR_ME_CLEAR}));
  g_posted.clear();
  Frame({W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_EQ(Posted(), (V{EV_FRAME_NOT_FOR_ME}));
  // Not linked: taken as not for this station at the TO field, as before.
  g_linkState = LS_SCANNING;
  g_posted.clear();
  Frame({W(PREAMBLE_TO, "@?@"), W(PREAMBLE_TWAS, "XYZ"), kBad});
  ASSERT_FALSE(Posted().empty());
  EXPECT_EQ(Posted()[0], EV_FRAME_NOT_FOR_ME);
  EXPECT_EQ(Posted().back(), EV_FRAME_NOT_FOR_ME_CLEAR);
}

// Every word of these frames has 2 vote errors and a SINAD ratio of 100:
// BER 30 - 2 = 28, SINAD 20 log10(100) = 40 dB, shown as the highest value 30.
TEST_F(Parse, CallAndSoundingLinesExactly) {
  CapturePort ui;
  const auto printed = [&](const std::string &tail) {
    for (const std::string &e : ui.Events())
      if (e.size() >= tail.size() && e.compare(e.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    return false;
  };
  Frame({W(PREAMBLE_TO, "DEF"), W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_TRUE(printed("][TO ][DEF            ][TIS][XYZ            ][AL0] BER 28 SN 30 \n"));
  Frame({W(PREAMBLE_TO, "DEF"), W(PREAMBLE_TWAS, "XYZ"), kBad});
  EXPECT_TRUE(printed("][TO ][DEF            ][TWS][XYZ            ][AL0] BER 28 SN 30 \n"));
  // For this station the line needs the QRZ display, and shows the AMD.
  Db_EnableDisplayQrz();
  Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_CMD, "HEL"), W(PREAMBLE_DATA, "LO "),
         W(PREAMBLE_TIS, "XYZ"), kBad});
  EXPECT_TRUE(
      printed("][TO ][ABC            ][TIS][XYZ            ][AL0] BER 28 SN 30 [AMD]HELLO \n"));
  Db_EnableDisplaySoundings();
  Frame({W(PREAMBLE_TIS, "KLM"), W(PREAMBLE_TIS, "KLM"), kBad});
  EXPECT_TRUE(printed("][SND][               ][TIS][KLM            ][AL0] BER 28 SN 30\n"));
}

// A frame this station concludes before its end (a call for others, a sounding)
// makes the link state machine go back to its scan, which empties the parser and
// drops word sync while the frame is still on the air; the word layer then finds
// the rest of it as a new frame, often beginning with the last word read again.
struct Cut : Parse {
  static void ResetOnEarlyConclusion(int ev) {
    g_posted.push_back(ev);
    if (ev == EV_FRAME_NOT_FOR_ME || ev == EV_RX_THIS_WAS_SOUND) AleRx_Reset();
  }
  void SetUp() override {
    Parse::SetUp();
    AleRx_SetPostHooksForTest(ResetOnEarlyConclusion, PostMonitor);
  }
  // A word as the word layer hands it over: its last symbol in at `symbol`.
  static void Read(uint32_t w, uint32_t symbol, int votes = 2) {
    AleWordRecord r;
    std::memset(&r, 0, sizeof r);
    r.bad = (w == kBad) ? 1 : 0;
    r.word = (w == kBad) ? 0x123456 : w;
    r.sinad = 100.0;
    r.voteErrors = votes;
    r.symbol = symbol;
    AleRx_OnWord(r);
  }
  static int Count(const std::vector<int> &v, int ev) { return int(std::count(v.begin(), v.end(), ev)); }
  static int Lines(CapturePort &ui, const std::string &part) {
    int n = 0;
    for (const std::string &e : ui.Events()) n += e.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(Cut, OneRedundantThisWasSoundingIsOneLineAndOneReading) {
  CapturePort ui;
  Db_EnableDisplaySoundings();
  Ale_Session().linkState = 2;  // scanning
  const uint32_t tws = W(PREAMBLE_TWAS, "KLM");
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(tws, 49);
  Read(tws, 98);
  Read(tws, 147);  // closes the second field: the sounding is concluded
  ASSERT_EQ(Count(g_posted, EV_RX_THIS_WAS_SOUND), 1);
  OtherAddressRecord *klm = Db_FindOtherAddress("KLM");
  ASSERT_NE(klm, nullptr);
  const int reading = klm->lqa[1].measured;
  // Found again: the last word read again, then the rest, read worse.
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(tws, 148, 12);
  Read(tws, 196, 12);
  Read(tws, 245, 12);
  Read(kBad, 294);
  EXPECT_EQ(Lines(ui, "[SND]"), 1);
  EXPECT_EQ(Lines(ui, "][SND][               ][TWS][KLM            ][AL0] BER 28 SN 30\n"), 1);
  EXPECT_EQ(Count(g_posted, EV_RX_THIS_WAS_SOUND), 1);
  EXPECT_EQ(klm->lqa[1].measured, reading);  // not stored again (nor empty)
  EXPECT_EQ(AleRx_GetParserState(), 0);
}

TEST_F(Cut, ScanningCallForOthersHeardInPiecesIsOneCallLine) {
  CapturePort ui;
  Ale_Session().linkState = 1;  // listening, not scanning
  const uint32_t to = W(PREAMBLE_TO, "DEF"), tis = W(PREAMBLE_TIS, "XYZ");
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(to, 49);
  Read(to, 98);
  Read(to, 147);  // the repeated address: not for this station
  ASSERT_EQ(Count(g_posted, EV_FRAME_NOT_FOR_ME), 1);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(to, 196);  // the next word of the scanning section
  Read(to, 245);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(tis, 343);  // one word lost in the search
  Read(kBad, 392);
  const std::string line = "][TO ][DEF            ][TIS][XYZ            ][AL0] BER 28 SN 30 \n";
  EXPECT_EQ(Lines(ui, line), 1);
  EXPECT_EQ(Lines(ui, "[TIS]"), 1);
  EXPECT_EQ(g_monitor, (V{EV_FRAME_NOT_FOR_ME}));
  EXPECT_EQ(AleRx_GetParserState(), 0);
  // The terminator read again in a piece of its own counts once.
  g_monitor.clear();
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(to, 1049);
  Read(to, 1098);
  Read(tis, 1147);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(tis, 1148);
  Read(kBad, 1196);
  EXPECT_EQ(Lines(ui, line), 2);
  EXPECT_EQ(g_monitor, (V{EV_FRAME_NOT_FOR_ME}));
}

// The word found right behind the word read before the cut goes on with the open
// field when the field takes it as its next word: a caller's address of two words
// (THIS IS KES, DATA TRL) is printed whole, not as a station "KES" that was never on
// the air; the words of a message section and the terminator after it go on too.
TEST_F(Cut, TheNextWordOfTheOpenFieldGoesOnAfterTheCut) {
  struct Case {
    const char *what;
    std::vector<uint32_t> after;  // the words found one word after another
    const char *line;
  } cases[] = {
      {"a long caller", {W(PREAMBLE_DATA, "TRL")}, "][TO ][DEF            ][TIS][KESTRL         ][AL0]"},
      {"a caller of three words", {W(PREAMBLE_DATA, "TRL"), W(PREAMBLE_REP, "9X@")},
       "][TO ][DEF            ][TIS][KESTRL9X       ][AL0]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CapturePort ui;
    Ale_Session().linkState = 1;
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    Read(W(PREAMBLE_TO, "DEF"), 49);
    Read(W(PREAMBLE_TO, "DEF"), 98);
    Read(W(PREAMBLE_TIS, "KES"), 147);  // closes the repeated TO: the cut
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    uint32_t at = 196;
    for (uint32_t w : c.after) {
      Read(w, at);
      at += 49;
    }
    Read(kBad, at);
    EXPECT_EQ(Lines(ui, c.line), 1);
    EXPECT_EQ(Lines(ui, "[TIS][KES            ]"), 0);
    EXPECT_EQ(AleRx_GetParserState(), 0);
  }
  // A message after the cut: CMD HEL (the cut), then DATA LOW and the caller.
  CapturePort ui;
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(W(PREAMBLE_TO, "DEF"), 1049);
  Read(W(PREAMBLE_TO, "DEF"), 1098);
  Read(W(PREAMBLE_CMD, "HEL"), 1147);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  Read(W(PREAMBLE_DATA, "LOW"), 1196);
  Read(W(PREAMBLE_TIS, "XYZ"), 1245);
  Read(kBad, 1294);
  EXPECT_EQ(Lines(ui, "][TO ][DEF            ][TIS][XYZ            ][AL0] BER 28 SN 30 [AMD]HELLOW\n"), 1);
}

// A frame found later than the frame's next word times, or with a word the open
// field cannot take, is a frame of its own: the open one is concluded first.
TEST_F(Cut, AFrameFoundOutOfTheCutFramesWordTimesIsAFrameOfItsOwn) {
  for (uint32_t at : {147u + 3 * 49u, 147u + 10u}) {
    SCOPED_TRACE(at);
    CapturePort ui;
    g_posted.clear();
    g_monitor.clear();
    Ale_Session().linkState = 1;
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    Read(W(PREAMBLE_TO, "DEF"), 49);
    Read(W(PREAMBLE_TO, "DEF"), 98);
    Read(W(PREAMBLE_TIS, "XYZ"), 147);
    g_posted.clear();
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    EXPECT_TRUE(g_posted.empty());  // decided by the first word
    Read(W(PREAMBLE_TO, "XYZ"), at);
    EXPECT_EQ(g_posted, (V{EV_FRAME_NOT_FOR_ME, EV_RX_FRAME_BEGIN}));
    EXPECT_EQ(Lines(ui, "][TO ][DEF            ][TIS][XYZ            ]"), 1);
    Read(W(PREAMBLE_TIS, "DEF"), at + 49);
    Read(kBad, at + 98);
    EXPECT_EQ(Lines(ui, "][TO ][XYZ            ][TIS][DEF            ]"), 1);
  }
}

}  // namespace

namespace {
constexpr uint32_t AcceptWord(int pre, int a, int b, int c) {
  return (uint32_t(pre) << 21) | (uint32_t(a) << 14) | (uint32_t(b) << 7) | uint32_t(c);
}

TEST(AleChars, AcceptableWordOutsideScanningIsABasicWord) {
  // Before the link state machine starts it is in no scanning state, and not
  // in AQC-ALE mode: only words of three basic characters pass.
  aletest::FreshEngine ale;
  EXPECT_TRUE(AleUtil_IsAcceptableWord(AcceptWord(2, 'K', '1', '@')));
  EXPECT_FALSE(AleUtil_IsAcceptableWord(AcceptWord(2, 'K', ' ', '@')));
  EXPECT_FALSE(AleUtil_IsAcceptableWord(AcceptWord(0, 'k', '1', '@')));
}

// In a call the call's mode decides, and the word taken is marked with it: the
// answer to an AQC-ALE call begins an AQC-ALE frame whatever frame was heard
// before. TO "ME1" by hand: M 25, E 17, 1 2 give 40682, << 4 = 0x9EEA0, bit 19
// set and copied into bit 20.
TEST(AleChars, AcceptableWordInACallIsMarkedWithTheCallsMode) {
  aletest::FreshEngine ale;
  constexpr uint32_t kAqcToMe1 = (2u << 21) | 0x19EEA0;
  Ale_SetAlternateMode(1);
  AleRx_SetAqcWord(0);
  EXPECT_TRUE(AleUtil_IsAcceptableWord(kAqcToMe1));
  EXPECT_EQ(AleRx_IsAqcWord(), 1);
  EXPECT_FALSE(AleUtil_IsAcceptableWord(kAqcToMe1 ^ (1u << 20)));  // bits 19 and 20 differ
  Ale_SetAlternateMode(0);
  EXPECT_TRUE(AleUtil_IsAcceptableWord(AcceptWord(2, 'K', '1', '@')));
  EXPECT_EQ(AleRx_IsAqcWord(), 0);
}

// The worker routes a frame's words by its frame begin, not by the mark, which
// the audio thread's search moves on ahead of the worker.
TEST(AleChars, FrameBeginDecidesWhichReceiverTakesTheWords) {
  aletest::FreshEngine ale;
  AleRx_OnFrameBegin(EV_AQC_FRAME_BEGIN);
  AleRx_SetAqcWord(0);
  EXPECT_EQ(AleRx_IsFrameAqc(), 1);
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  AleRx_SetAqcWord(1);
  EXPECT_EQ(AleRx_IsFrameAqc(), 0);
}
}  // namespace

namespace {

// A parser error drops word sync when a word read good does not fit the frame (the
// sync may be wrong), not when the word was read bad: that is the reading's fault,
// and the frame's next words are still read in step.
TEST_F(Parse, OnlyAGoodWordThatDoesNotFitDropsWordSync) {
  struct Case {
    const char *what;
    uint32_t word;  // after TO ABC, TO ABC
    bool syncKept;
  } cases[] = {
      {"bad TO word of unacceptable characters", BadOf(W(PREAMBLE_TO, "a!b")), true},
      {"bad DATA word of unacceptable characters", BadOf(W(PREAMBLE_DATA, "a!b")), true},
      {"good TO word of unacceptable characters", W(PREAMBLE_TO, "a!b"), false},
      {"good DATA word after DATA", W(PREAMBLE_DATA, "DEF"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_parsed.clear();
    Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC")});
    if (AleWord_Preamble(c.word & 0xFFFFFF) == PREAMBLE_DATA && !(c.word & 0x80000000u))
      Feed(W(PREAMBLE_DATA, "DEF"));  // the field's first DATA word: the next errs
    FskDemod_SetWordSync();
    Feed(c.word);
    ASSERT_EQ(g_parsed.back(), EV_PARSER_ERROR);
    EXPECT_EQ(FskDemod_HasWordSync(), c.syncKept ? 1 : 0);
    AleRx_Reset();
  }
}

// At each frame begin the word layer is given the terminator words of the stations
// this one knows: the station of the call or link under way and those the operator
// entered, not those learned from the air; and the TO word of each own address.
TEST_F(Parse, TheKnownWordsAreTheTerminatorsOfTheStationsEntered) {
  OtherAddressRecord entered{};
  std::strcpy(entered.name, "KLMNOP");
  Db_AddOtherAddress(&entered);
  OtherAddressRecord learned{};
  std::strcpy(learned.name, "QRS");
  learned.learned = 1;
  Db_AddOtherAddress(&learned);
  OtherAddressRecord called{};
  std::strcpy(called.name, "XY");
  g_station = &called;
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  uint32_t words[kAleKnownWords];
  const int n = AleModem_GetKnownWords(words, kAleKnownWords);
  EXPECT_EQ(std::vector<uint32_t>(words, words + n),
            (std::vector<uint32_t>{W(PREAMBLE_TIS, "XY@"), W(PREAMBLE_TWAS, "XY@"), W(PREAMBLE_TIS, "KLM"),
                                   W(PREAMBLE_TWAS, "KLM"), W(PREAMBLE_TO, "ABC")}));
}

}  // namespace

namespace {

// The acknowledgement of this station's response comes from the station it answered;
// a frame for it from anyone else (most often that station's terminator misread) ends
// the wait instead of linking with a station that never called. No station on record:
// taken as before.
TEST_F(Parse, AcknowledgementOnlyFromTheStationAnswered) {
  OtherAddressRecord answered{};
  std::strcpy(answered.name, "KLM");
  struct Case {
    int state;
    OtherAddressRecord *station;
    const char *caller;
    int posted;
  } cases[] = {
      {LS_IND_WAIT_ACKNOWLEDGEMENT, &answered, "KLM", EV_FRAME_FOR_ME},
      {LS_IND_WAIT_ACKNOWLEDGEMENT, &answered, "KLQ", EV_FRAME_NOT_FOR_ME},
      {LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT, &answered, "XYZ", EV_FRAME_NOT_FOR_ME},
      {LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT, &answered, "KLM", EV_FRAME_FOR_ME},
      {LS_IND_WAIT_ACKNOWLEDGEMENT, nullptr, "XYZ", EV_FRAME_FOR_ME},
      {LS_SCANNING, &answered, "XYZ", EV_FRAME_FOR_ME},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " in state " + std::to_string(c.state));
    g_posted.clear();
    g_linkState = c.state;
    g_station = c.station;
    Frame({W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TO, "ABC"), W(PREAMBLE_TIS, c.caller), kBad});
    EXPECT_EQ(Posted(), (V{c.posted}));
  }
}

}  // namespace

namespace {
// AQC-ALE words by hand (base 40, bit 20 a copy of bit 19): TO "ABC" (13, 14, 15:
// 21375 << 4 = 0x537F0), FROM "@@@" (12, 12, 12: 19692 << 4 = 0x4CEC0), TIS "XYZ"
// (36, 37, 38: 59118 << 4 = 0xE6EE0, bit 19 set) with the count 15.
constexpr uint32_t kAqcToAbc = (2u << 21) | 0x537F0;
constexpr uint32_t kAqcFromPad = (4u << 21) | 0x4CEC0;
constexpr uint32_t kAqcTisXyz = (5u << 21) | 0x1E6EE0 | 15;

// While this station waits for the acknowledgement of its answer, or for the
// answer to its call, an AQC-ALE handshake of another station than the one
// answered or called ends the wait (not for this station), as in 2G.
TEST_F(Parse, AqcHandshakeOnlyFromTheStationAnsweredOrCalled) {
  AleFrame_SetFromAddress("ABC");
  OtherAddressRecord cal{}, xyz{};
  std::strcpy(cal.name, "CAL");
  std::strcpy(xyz.name, "XYZ");
  const struct {
    int state;
    OtherAddressRecord *station;
    int event;
  } rows[] = {
      {LS_IND_WAIT_ACKNOWLEDGEMENT, &cal, EV_AQC_NOT_FOR_ME},
      {LS_IND_WAIT_ACKNOWLEDGEMENT, &xyz, EV_AQC_CALL_HANDSHAKE},
      {LS_IND_WAIT_RESPONSE, &cal, EV_AQC_NOT_FOR_ME},
      {LS_IND_WAIT_RESPONSE, nullptr, EV_AQC_NOT_FOR_ME},
      {LS_IND_WAIT_RESPONSE, &xyz, EV_AQC_CALL_HANDSHAKE},
      {LS_NET_WAIT_RESPONSE, &cal, EV_AQC_CALL_HANDSHAKE},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.state);
    g_posted.clear();
    g_linkState = row.state;
    g_station = row.station;
    for (uint32_t w : {kAqcToAbc, kAqcFromPad, kAqcTisXyz, kAqcFromPad}) AqcRx_OnWordValue(w, 0);
    ASSERT_FALSE(g_posted.empty());
    EXPECT_EQ(g_posted[0], row.event);
  }
}
}  // namespace
