/*
 * Checks the words that the AleTx functions produce: addresses, scanning calls, soundings, text
 * messages, CRC and LQA words, and whole frames. The WordBuilders fixture gives each test a fresh
 * engine and installs Tap, which appends sent words to g_sent. Send tests then compare g_sent
 * through Texts, for preamble and characters, and Kinds, for the bits above the 24-bit word. The
 * Build functions fill a caller's array instead, so their results are read from there. g_sent
 * keeps growing until cleared, so a test that wants one sending alone clears it first.
 */
#include "../fresh_engine.h"
#include "ale/frame/word_builder.h"
#include "ale/frame/ale_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ale/word/ale_trace.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/gps.h"

namespace {

std::vector<uint32_t> g_sent;
void Tap(uint32_t v) { g_sent.push_back(v); }

// "TO  ABC" style text of a word, written independently of the trace code.
std::string Text(uint32_t v) {
  // Indexed by the preamble in bits 21 to 23. Each tag is padded to three characters, so "TO "
  // plus the separator gives the two spaces seen in "TO  ABC".
  static const char *const kTags[8] = {"DAT", "TRU", "TO ", "TWS", "FRM", "TIS", "CMD", "REP"};
  std::string s = kTags[(v >> 21) & 7];
  s += ' ';
  s += char((v >> 14) & 0x7F);
  s += char((v >> 7) & 0x7F);
  s += char(v & 0x7F);
  return s;
}

std::vector<std::string> Texts() {
  std::vector<std::string> out;
  for (uint32_t v : g_sent) out.push_back(Text(v));
  return out;
}

// The kind sits in bits 24 to 26, above the word proper, which is why word comparisons elsewhere
// mask with 0xFFFFFF.
std::vector<int> Kinds() {
  std::vector<int> out;
  for (uint32_t v : g_sent) out.push_back(int((v >> 24) & 7));
  return out;
}

// CRC-16-CCITT over the 24 bits of each word, bit by bit, MSB first.
uint32_t Crc(const std::vector<uint32_t> &words) {
  // With no words the result stays 0xFFFF, the value the engine's own CRC is expected to hold
  // after a restart.
  uint32_t r = 0xFFFF;
  for (uint32_t w : words)
    for (int b = 23; b >= 0; --b) {
      // The feedback bit must be taken before the shift, which drops bit 15 of the register.
      // Starting at bit 23 leaves the kind bits out of the sum.
      uint32_t top = ((r >> 15) ^ (w >> b)) & 1;
      r = (r << 1) & 0xFFFF;
      if (top) r ^= 0x1021;
    }
  return r;
}

class WordBuilders : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
  void SetUp() override {
    // g_sent is a global that the fresh engine does not reset, so words of the test before would
    // otherwise be counted here.
    g_sent.clear();
    AleTx_SetWordTapForTest(Tap);
  }
};

}  // namespace

TEST_F(WordBuilders, SevenCharacterAddress) {
  ASSERT_EQ(AleTx_SendAddress(AleWord_PreambleValue(PREAMBLE_TO), "ABCDEFG"), 0);
  // Seven characters take three words, the last filled up with @. After the first word the
  // preambles alternate DAT and REP, so that two neighbouring words never share one.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TO  ABC", "DAT DEF", "REP G@@"}));
  EXPECT_EQ(AleModem_TxQueueCount(), 3);
}

TEST_F(WordBuilders, AddressWordCounts) {
  struct { const char *a; int words; } cases[] = {
      {"A", 1}, {"ABC", 1}, {"ABCD", 2}, {"ABCDEF", 2}, {"ABCDEFG", 3}, {"ABCDEFGHIJKL", 4},
      {"ABCDEFGHIJKLMNO", 5}};
  for (auto c : cases) {
    g_sent.clear();
    ASSERT_EQ(AleTx_SendAddress(AleWord_PreambleValue(PREAMBLE_FROM), c.a), 0);
    EXPECT_EQ(int(g_sent.size()), c.words) << c.a;
  }
  // g_sent holds just the last case here. Its five words run FRM, DAT, REP, DAT, REP, so MNO goes
  // out under REP.
  EXPECT_EQ(Text(g_sent.back()), "REP MNO");
}

TEST_F(WordBuilders, InvalidAddressIsRefusedAndNothingSent) {
  // In turn: empty, lower case, a space inside, and 16 characters, one more than the longest
  // address accepted above.
  for (const char *a : {"", "abc", "AB C", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_EQ(AleTx_SendAddress(AleWord_PreambleValue(PREAMBLE_TO), a), -1) << a;
  }
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(AleModem_TxQueueCount(), 0);
  EXPECT_NE(Display_GetEventText().find("INVALID ADDRESS"), std::string::npos);
}

TEST_F(WordBuilders, ToSectionRepeatsShortAddresses) {
  const char *to[] = {"AB", "CD", "EFGH"};
  ASSERT_EQ(AleTx_SendToAddresses(3, to), 0);
  // Each address starts with TO or REP in turn, and its further words follow with DAT. One pass is
  // 1 + 1 + 2 = 4 words, and the section is sent twice, giving 8.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TO  AB@", "REP CD@", "TO  EFG", "DAT H@@", "TO  AB@",
                                               "REP CD@", "TO  EFG", "DAT H@@"}));
  // Kind 3 marks only the very first word; the second pass does not start again with it.
  EXPECT_EQ(Kinds(), (std::vector<int>{3, 4, 4, 4, 4, 4, 4, 4}));
}

TEST_F(WordBuilders, ToSectionOneAddressTwice) {
  const char *to[] = {"ABCD"};
  ASSERT_EQ(AleTx_SendToAddresses(1, to), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TO  ABC", "DAT D@@", "TO  ABC", "DAT D@@"}));
}

TEST_F(WordBuilders, MoreThanFifteenToAddressesRefused) {
  const char *to[16];
  for (auto &a : to) a = "ABC";
  EXPECT_EQ(AleTx_SendToAddresses(16, to), -1);
  EXPECT_EQ(AleTx_ValidateFrame(16, to, "XYZ", ""), -1);
  EXPECT_EQ(AleTx_ValidateFrame(15, to, "XYZ", ""), 0);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(WordBuilders, TerminatorsAndKinds) {
  ASSERT_EQ(AleTx_SendTis("XYZ"), 0);
  ASSERT_EQ(AleTx_SendTws("ABCD"), 0);
  ASSERT_EQ(AleTx_SendFrom("Q"), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TIS XYZ", "TWS ABC", "DAT D@@", "FRM Q@@"}));
  EXPECT_EQ(Kinds(), (std::vector<int>{4, 4, 4, 4}));
}

TEST_F(WordBuilders, ScanningCallToOneStation) {
  const char *to[] = {"ABCDE"};
  ASSERT_EQ(AleTx_SendScanningCall(1, to, 10), 0);  // 500 ms dwell: 2 x 10 + 1 words
  ASSERT_EQ(g_sent.size(), 21u);
  // Only the first three characters of ABCDE are sent while scanning, so each repeat is one word.
  for (uint32_t v : g_sent) EXPECT_EQ(Text(v), "TO  ABC");
  auto k = Kinds();
  // The odd count of 21 starts with kind 2 and the even count of 12 below starts with kind 1.
  // Either way the last word has kind 2, so the phase ends on a full pair.
  for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], i % 2 ? 1 : 2) << i;

  g_sent.clear();
  Db_EnableScanCallLimit();
  Db_SetScanCallMinSeconds(0);
  Db_SetScanCallMaxSeconds(5);  // 5 / 0.392 = 12.7 words
  ASSERT_EQ(AleTx_SendScanningCall(1, to, 10), 0);
  ASSERT_EQ(g_sent.size(), 12u);
  k = Kinds();
  for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], i % 2 ? 2 : 1) << i;
}

TEST_F(WordBuilders, ScanningCallLongDwellAndMinimum) {
  const char *to[] = {"AB"};
  Db_SetScanRate(0);  // 1000 ms dwell
  ASSERT_EQ(AleTx_SendScanningCall(1, to, 4), 0);
  // The 500 ms rule would give 2 x 4 + 1 = 9 words, so 13 shows that the longer dwell lengthens
  // the call.
  EXPECT_EQ(g_sent.size(), 13u);
  EXPECT_EQ(Text(g_sent[0]), "TO  AB@");
  g_sent.clear();
  Db_EnableScanCallLimit();
  Db_SetScanCallMinSeconds(10);  // 25.5 words
  ASSERT_EQ(AleTx_SendScanningCall(1, to, 4), 0);
  // The minimum raises 13 words to 25: the fraction of 25.5 is dropped, as it is for the maximum.
  EXPECT_EQ(g_sent.size(), 25u);
}

// A call with scanning off: its scanning-call phase is SET SCL words long, its
// words of kinds 1 and 2, before the TO words (kind 3); none with SCL 0.
TEST_F(WordBuilders, ACallWithScanningOffHasTheScanningCallLengthInWords) {
  AleFrame_SetToAddress("ABCDE");
  AleFrame_SetFromAddress("XYZ");
  for (int length : {12, 7, 1, 0}) {
    for (int rate : {0, 1}) {  // 1000 ms and 500 ms dwell: the same length
      g_sent.clear();
      Db_SetScanCallLength(length);
      Db_SetScanRate(rate);
      AleFrame_SendCall();
      const std::vector<std::string> texts = Texts();
      const std::vector<int> kinds = Kinds();
      // The phase is found by kind because the TO words after it read "TO  ABC" as well.
      size_t phase = 0;
      while (phase < kinds.size() && (kinds[phase] == 1 || kinds[phase] == 2)) ++phase;
      EXPECT_EQ(phase, static_cast<size_t>(length)) << "SCL " << length << " rate " << rate;
      for (size_t i = 0; i < phase; ++i) EXPECT_EQ(texts[i], "TO  ABC") << i;
      // The last word of the phase is the second of a pair.
      if (phase > 0) {
        EXPECT_EQ(kinds[phase - 1], 2);
      }
      // Guards the indexing below: at least two words must follow the phase.
      ASSERT_GT(texts.size(), phase + 1);
      EXPECT_EQ(texts[phase], "TO  ABC");
      EXPECT_EQ(kinds[phase], 3);
      EXPECT_EQ(texts.back(), "TIS XYZ");
    }
  }
}

TEST_F(WordBuilders, ScanningCallToSeveralStations) {
  // ABCX begins with the same three characters as ABC, and @@@ is left out too, so ABC, ABD and
  // QR@ remain. TRU and REP alternate across the whole stream, so with three addresses the
  // preamble of each one flips from pass to pass.
  const char *to[] = {"ABC", "ABD", "ABCX", "@@@", "QR"};
  ASSERT_EQ(AleTx_SendScanningCall(5, to, 3), 0);  // 7 words, 3 kept: 3 whole passes
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TRU ABC", "REP ABD", "TRU QR@", "REP ABC", "TRU ABD",
                                               "REP QR@", "TRU ABC", "REP ABD", "TRU QR@"}));
  g_sent.clear();
  // Both shorten to ABC, leaving one address and 2 x 1 + 1 = 3 words. There is no alternation
  // then, but the preamble stays TRU, not the TO of a call to one station.
  const char *same[] = {"ABC1", "ABC2"};
  ASSERT_EQ(AleTx_SendScanningCall(2, same, 1), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TRU ABC", "TRU ABC", "TRU ABC"}));
}

TEST_F(WordBuilders, SoundingRepeatsClampedInWordsThenWholeAddresses) {
  // 10 channels at 500 ms: 22 words, an address of two words sent 11 times.
  EXPECT_EQ(AleTx_SoundingRepeats(10, "AB1234"), 11);
  Db_EnableScanCallLimit();
  Db_SetScanCallMinSeconds(0);
  Db_SetScanCallMaxSeconds(5);  // at most 12 words: 6 whole addresses
  EXPECT_EQ(AleTx_SoundingRepeats(10, "AB1234"), 6);
  EXPECT_EQ(AleTx_SoundingRepeats(10, "AB1"), 12);
  // Nine characters are three words, and 12 / 3 gives 4 whole addresses.
  EXPECT_EQ(AleTx_SoundingRepeats(10, "AB1234567"), 4);
}

TEST_F(WordBuilders, SoundingSendsWholeAddressesWithAlternatingKinds) {
  // No channels in the group: (0 + 2) words, one two-word address.
  ASSERT_EQ(AleTx_SendSoundTis("AB1234"), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TIS AB1", "DAT 234"}));
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 2}));
  g_sent.clear();
  ASSERT_EQ(AleTx_SendSoundTws("K"), 0);
  // The same two-word length holds a one-word address twice. Kinds alternate by word, not by
  // address.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TWS K@@", "TWS K@@"}));
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 2}));
}

TEST_F(WordBuilders, AmdWords) {
  uint32_t w[40];
  AleTx_CrcInit();
  ASSERT_EQ(AleTx_BuildAmdWords("ABCD", w), 2);
  EXPECT_EQ(w[0] & 0xFFFFFF, 0xC00000u | (uint32_t('A') << 14) | (uint32_t('B') << 7) | 'C');
  // Message text is filled up with spaces, where addresses use @.
  EXPECT_EQ(w[1] & 0xFFFFFF, (uint32_t('D') << 14) | (uint32_t(' ') << 7) | ' ');
  EXPECT_EQ(w[0] >> 24, uint32_t(TXKIND_MESSAGE));
  EXPECT_EQ(w[1] >> 24, uint32_t(TXKIND_PLAIN));
  EXPECT_EQ(AleTx_GetCrc(), Crc({w[0] & 0xFFFFFF, w[1] & 0xFFFFFF}));
  ASSERT_EQ(AleTx_BuildAmdWords("HELLO WORLD", w), 4);
  EXPECT_EQ((w[2] >> 21) & 7, uint32_t(PREAMBLE_REP));
  EXPECT_EQ((w[3] >> 21) & 7, uint32_t(PREAMBLE_DATA));
}

TEST_F(WordBuilders, AmdLimits) {
  uint32_t w[40];
  EXPECT_EQ(AleTx_BuildAmdWords("", w), 0);
  std::string t90(90, 'A'), t91(91, 'A');
  EXPECT_EQ(AleTx_BuildAmdWords(t90.c_str(), w), 30);
  AleTx_CrcInit();
  EXPECT_EQ(AleTx_BuildAmdWords(t91.c_str(), w), -1);
  // The length is checked before any word reaches the CRC, so a refused message leaves the running
  // value untouched.
  EXPECT_EQ(AleTx_GetCrc(), 0xFFFFu);  // nothing of it was counted
  EXPECT_EQ(AleTx_ValidateFrame(0, nullptr, nullptr, t91.c_str()), -1);
  EXPECT_EQ(AleTx_ValidateFrame(0, nullptr, nullptr, t90.c_str()), 0);
}

TEST_F(WordBuilders, CrcWord) {
  uint32_t w;
  AleTx_CrcInit();
  ASSERT_EQ(AleTx_BuildCrcWord(&w), 1);
  // With nothing counted the register is 0xFFFF. The word carries its complement in the low 16
  // bits, here zero.
  EXPECT_EQ(w & 0xFFFFFF, 0xDE0000u);
  EXPECT_EQ(w >> 24, uint32_t(TXKIND_MESSAGE));
  // No AleTx_CrcInit is needed here, because building the CRC word above already restarted the
  // register.
  AleTx_CrcUpdate(0x506143);
  AleTx_BuildCrcWord(&w);
  EXPECT_EQ(w & 0xFFFFFF, 0xDE0000u | (~Crc({0x506143}) & 0xFFFF));
  EXPECT_EQ(AleTx_GetCrc(), 0xFFFFu);  // restarted after the CRC word
}

TEST_F(WordBuilders, LqaWordIsCountedAndSent) {
  uint32_t w[2];
  AleTx_CrcInit();
  ASSERT_EQ(AleTx_BuildLqaWord(0, "NOSUCH", w), 1);
  EXPECT_EQ(w[0] & 0xFFFFFF, 0xD85FFFu);  // no station: multipath 7, SINAD and BER 31
  EXPECT_EQ(AleTx_GetCrc(), Crc({0xD85FFF}));
  ASSERT_EQ(AleTx_BuildLqaWord(1, nullptr, w), 1);
  // The first argument sets bit 13, 0x2000, on top of the same no-data fields.
  EXPECT_EQ(w[0] & 0xFFFFFF, 0xD87FFFu);

  OtherAddressRecord rec{};
  std::strcpy(rec.name, "STA");
  rec.twrMs = 2048;
  rec.twrtMs = 1045;
  ASSERT_NE(Db_AddOtherAddress(&rec), nullptr);
  OtherAddressRecord *r = Db_FindOtherAddress("STA");
  ASSERT_NE(r, nullptr);
  Db_SetCurrentChannel(1);
  // The stored reading has six bits each for BER and SINAD with multipath above them, while the
  // word uses five-bit fields, so the builder must repack them. It reads the entry of the current
  // channel, set just above.
  r->lqa[1].measured = (2 << 12) | (20 << 6) | 10;  // multipath 2, SINAD 20, BER reading 10
  ASSERT_EQ(AleTx_BuildLqaWord(0, "STA", w), 1);
  // The BER reading is converted, not copied: 10 becomes 20 in the word.
  EXPECT_EQ(w[0] & 0xFFFFFF, 0xD84000u | (2u << 10) | (20u << 5) | 20u);
  r->lqa[1].measured = (0 << 12) | (45 << 6) | 49;  // SINAD above 30, BER no data
  ASSERT_EQ(AleTx_BuildLqaWord(0, "STA", w), 1);
  // SINAD 45 is held at 30, because 31 means no data. The BER reading 49 becomes that 31.
  EXPECT_EQ(w[0] & 0xFFFFFF, 0xD84000u | (30u << 5) | 31u);
}

TEST_F(WordBuilders, CopiedSectionWordsAreCounted) {
  uint32_t in[2] = {0xDD3BA3, 0xC12345}, out[2];
  AleTx_CrcInit();
  ASSERT_EQ(AleTx_CopySectionWords(in, 2, out), 2);
  EXPECT_EQ(out[1], 0xC12345u);
  EXPECT_EQ(AleTx_GetCrc(), Crc({0xDD3BA3, 0xC12345}));
}

TEST_F(WordBuilders, KindSequencerTable) {
  // Kinds 1 and 2 alternate, 3 moves on to 4, and 4 and 5 stay. A sequencer value of 7 is kept but
  // goes out as kind 0.
  struct { int before, kind, after; } cases[] = {
      {1, 1, 2}, {2, 2, 1}, {3, 3, 4}, {4, 4, 4}, {5, 5, 5}, {0, 0, 0}, {7, 0, 7}};
  for (auto c : cases) {
    g_sent.clear();
    AleTx_SetKindSequencer(c.before);
    ASSERT_EQ(AleTx_SendAddressWord(AleWord_PreambleValue(PREAMBLE_TO), "AB", 2), 0);
    EXPECT_EQ(Kinds(), std::vector<int>{c.kind}) << c.before;
    EXPECT_EQ(AleTx_GetKindSequencer(), c.after) << c.before;
  }
  g_sent.clear();
  // Zero characters still make one word, all filler, rather than an error.
  ASSERT_EQ(AleTx_SendAddressWord(AleWord_PreambleValue(PREAMBLE_TO), "", 0), 0);
  EXPECT_EQ(Text(g_sent[0]), "TO  @@@");
}

TEST_F(WordBuilders, LinkedReportFrame) {
  Db_SetPosReportText("GPR*TEST");
  ASSERT_EQ(AleTx_SendLinkedReport("BASE", "ME"), 0);
  auto t = Texts();
  // BASE is two words sent twice, the eight-character text is three words, then come one CRC word
  // and one TIS word.
  ASSERT_EQ(t.size(), 4u + 3u + 1u + 1u);
  EXPECT_EQ(t[0], "TO  BAS");
  EXPECT_EQ(t[4], "CMD GPR");
  EXPECT_EQ(t[5], "DAT *TE");
  EXPECT_EQ(t[6], "REP ST ");
  EXPECT_EQ(t[8], "TIS ME@");
  // The CRC covers only the message words; the TO words before them are not counted.
  std::vector<uint32_t> amd = {g_sent[4] & 0xFFFFFF, g_sent[5] & 0xFFFFFF, g_sent[6] & 0xFFFFFF};
  EXPECT_EQ(g_sent[7] & 0xFFFFFF, 0xDE0000u | (~Crc(amd) & 0xFFFF));
}

TEST_F(WordBuilders, ReportFromTheGpsWhenTheSettingsSaySo) {
  g_gpsReceiver.Reset();
  for (const char *p = "$GPRMC,123519,A,4800.000,N,01100.000,E,022.4,084.4,230394,003.1,W*64\r\n"
                       "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*49\r\n";
       *p; ++p)
    g_gpsReceiver.OnByte(static_cast<uint8_t>(*p));
  // This text differs from the GPS report from the fourth character on, so "DAT *UN" below proves
  // that the receiver was used.
  Db_SetPosReportText("GPR*MANUAL");
  Db_SetPosReportObject("UNIT1");
  Db_SetPosReportComment("");
  Db_SetPosReportGps(1);
  ASSERT_EQ(AleTx_SendLinkedReport("BASE", "ME"), 0);
  Db_SetPosReportGps(0);
  g_gpsReceiver.Reset();
  // "GPR*UNIT1*48N000000*011E000000*545M*20940323Z123519*": 52 characters, 18 words.
  auto t = Texts();
  // 52 characters fill 17 words and leave one over, so the last message word, t[21], is an
  // asterisk and two spaces.
  ASSERT_EQ(t.size(), 4u + 18u + 1u + 1u);
  EXPECT_EQ(t[4], "CMD GPR");
  EXPECT_EQ(t[5], "DAT *UN");
  EXPECT_EQ(t[6], "REP IT1");
  EXPECT_EQ(t[7], "DAT *48");
  EXPECT_EQ(t[21], "DAT *  ");
  EXPECT_EQ(t[23], "TIS ME@");
}

TEST_F(WordBuilders, ScanningCallWithAnInvalidAddressSendsNothing) {
  // The valid address comes first, which shows that the whole list is checked before a word is
  // sent.
  const char *to[] = {"ABC", "abc"};
  EXPECT_EQ(AleTx_SendScanningCall(2, to, 3), -1);
  const char *one[] = {"A B"};
  EXPECT_EQ(AleTx_SendScanningCall(1, one, 3), -1);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(AleModem_TxQueueCount(), 0);
}
