// Orderwire CMD words: decoding results and states, the printed runs, and
// the unpacking of received message bits into characters and bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "../fresh_engine.h"
#include "../../core/ui_capture.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/timing.h"
#include "ale/word/ale_word.h"
#include "ale/word/cmd_trace.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// Packs a 24-bit ALE word: the preamble in bits 21 to 23, then three 7-bit characters, the first
// in bits 14 to 20. Each part is masked to its width, so an oversized argument cannot spill into
// its neighbour.
uint32_t W(int pre, int a, int b, int c) {
  return (uint32_t(pre & 7) << 21) | (uint32_t(a & 0x7F) << 14) | (uint32_t(b & 0x7F) << 7) |
         uint32_t(c & 0x7F);
}

// The record is cleared first, so every field but the word reads as zero instead of stack garbage.
AleWordRecord Rec(uint32_t w) {
  AleWordRecord r;
  std::memset(&r, 0, sizeof r);
  r.word = w;
  return r;
}

struct Cmd : ::testing::Test {
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
  void SetUp() override { DtmRx_Reset(); }
  // Hands the same word over twice, first as the receiver's current word and then to the decoder,
  // so both agree on the word being decoded. Returns the decoder's result code; the state is read
  // separately.
  static int Decode(uint32_t w) {
    AleRx_SetCurrentWord(Rec(w));
    return CmdWord_Decode(Rec(w));
  }
};

TEST_F(Cmd, ResultsAndStatesByFirstCharacter) {
  struct Case {
    uint32_t word;
    int result;
    int state;
  } cases[] = {
      {W(PREAMBLE_CMD, 'A', 'B', 'C'), 9, 1},   // AMD text
      {W(PREAMBLE_CMD, 0, 'B', 'C'), 9, 1},     // AQC-ALE orderwire text
      {W(PREAMBLE_CMD, 'a', 0, 0), 8, 3},       // LQA
      {W(PREAMBLE_CMD, 'm', 'n', 2), 8, 11},    // modem negotiation
      {W(PREAMBLE_CMD, 't', 'a', 0), 8, 17},    // first timing command
      {W(PREAMBLE_CMD, 't', 'z', 0), 8, 34},    // last timing command
      {W(PREAMBLE_CMD, 'v', 's', 0), 8, 36},
      {W(PREAMBLE_CMD, '~', 0, 0), 8, 39},      // time exchange
      {W(PREAMBLE_CMD, '|', 0, 0), 8, 38},
      {W(PREAMBLE_CMD, 'd', 0, 0), 12, 6},      // DTM header
      {W(PREAMBLE_DATA, 'A', 'B', 'C'), 0, 0},  // not a command
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    aletest::TrialEngine trial;  // each case from nothing
    // SetUp ran once, before this trial engine existed, so the reset is repeated for each case.
    DtmRx_Reset();
    EXPECT_EQ(Decode(c.word), c.result);
    EXPECT_EQ(CmdWord_GetState(), c.state);
  }
  // An unknown first character leaves the state.
  aletest::TrialEngine next;
  DtmRx_Reset();
  // Sets a known state, 16, so that the unknown 'e' after it can be seen to leave it alone.
  Decode(W(PREAMBLE_CMD, 'r', 0, 0));
  EXPECT_EQ(Decode(W(PREAMBLE_CMD, 'e', 0, 0)), 8);
  EXPECT_EQ(CmdWord_GetState(), 16);
}

TEST_F(Cmd, SetSlotWidthDecodesThirdCharacter) {
  EXPECT_EQ(Decode(W(PREAMBLE_CMD, 't', 'w', 33)), 8);  // code 33: 1 x 9 words
  EXPECT_EQ(CmdWord_GetState(), 31);
  EXPECT_EQ(AleTiming_GetSlotValue(), 9);
  EXPECT_EQ(AleTiming_IsSlotMode(), 1);
}

TEST_F(Cmd, CrcAfterDtmIsOneWhateverItsValue) {
  Decode(W(PREAMBLE_CMD, 'd', 0, 0));
  // 0xDE0000 is the CMD preamble with 'x' as first character. 0x1234 fits in the low 14 bits, so
  // it changes the value carried but not the command.
  Decode(0xDE0000u | 0x1234u);
  EXPECT_EQ(AleRx_GetAmdCrcState(), 1);
  EXPECT_EQ(CmdWord_GetState(), 37);
}

TEST_F(Cmd, PrintsLqaRunAtTheNextTerminator) {
  CapturePort ui;
  Db_EnableTraceCommands();
  // Response required, multipath 2 ms, SINAD 17, BER index 3.
  CmdWord_Collect(int(0xD84000u | 0x2000u | (2u << 10) | (17u << 5) | 3u));
  CmdWord_Collect(int(W(PREAMBLE_TIS, 'X', 'Y', 'Z')));
  EXPECT_EQ(ui.Count("[CMD LQA KA1 = RESPONSE REQUIRED,MULTIPATH = 2 MS,SINAD = 17 dB,"
                     "BER = 0.02129]\n"),
            1);
  CmdWord_Collect(int(W(PREAMBLE_CMD, 'H', 'E', 'L')));
  CmdWord_Collect(int(W(PREAMBLE_DATA, 'L', 'O', ' ')));
  CmdWord_Collect(int(W(PREAMBLE_TWAS, 'X', 'Y', 'Z')));
  EXPECT_EQ(ui.Count("[[CMD AMD] HELLO  ]\n"), 1);
}

TEST_F(Cmd, DtmArqHeaderPrints) {
  CapturePort ui;
  // Bit 12 is the one printed as KD3. DC is printed in hexadecimal, so 352 appears as 160.
  const uint32_t hdr = W(PREAMBLE_CMD, 'd', 0, 0) | (1u << 12) | 352u;
  const uint32_t words[] = {hdr, W(PREAMBLE_DATA, 'A', 'B', 'C')};
  CmdWord_PrintMessage(words, 2);
  EXPECT_EQ(ui.Count("[CMD DTM KD1=0,KD2=0,KD3=1,KD4=0 ARQ RESERVED DC=160 \"ABC\"]\n"), 1);
  const uint32_t ext[] = {W(PREAMBLE_CMD, 'd', 0, 0) | 1u};
  CmdWord_PrintMessage(ext, 1);
  EXPECT_EQ(ui.Count("[CMD DTM KD1=0,KD2=0,KD3=0,KD4=0 EXTENDED DC=001 \"\"]\n"), 1);
}

TEST_F(Cmd, WaveformNames) {
  EXPECT_STREQ(CmdWord_GetWaveformName(2), "SERIAL-TONE HF MIL-STD-188-110");
  EXPECT_STREQ(CmdWord_GetWaveformName(32), "STANAG 4285 75 BPS SHORT INTERLEAVE");
  EXPECT_STREQ(CmdWord_GetWaveformName(44), "STANAG 4285 1200 BPS LONG INTERLEAVE");
  EXPECT_STREQ(CmdWord_GetWaveformName(62), "STANAG 4529 4800 BPS LONG INTERLEAVE");
  // Code 39 lies between two STANAG 4285 codes, 32 and 44, yet is reserved: the names do not fill
  // their range without gaps.
  EXPECT_STREQ(CmdWord_GetWaveformName(39), "RESERVED");
  // Bit 8 does not take part in the lookup, so 0x101 gives the name of code 1.
  EXPECT_STREQ(CmdWord_GetWaveformName(0x100 | 1), "ALE MODEM");
}

// Data text lines as the display hands them to the user interface.
class DataPort final : public NotifyPort {
 public:
  DataPort() { Notify_SetPort(this); }
  // Unregisters the port so that no later notification reaches a destroyed object.
  ~DataPort() override { Notify_SetPort(nullptr); }
  void TextChanged(NotifyText which, const char *added, bool) override {
    if (which == NOTIFY_DATA_TEXT) data += added;
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  std::string data;
};

TEST_F(Cmd, DbmTextBitsSpreadOverWordsGiveTheSameCharacters) {
  DataPort ui;
  const char *text = "HELLO WORL";  // 10 characters, 70 bits
  unsigned char bits[70];
  // Lays out each character's 7 bits highest first: 'H' (0x48) becomes 1001000.
  for (int i = 0; i < 70; ++i) bits[i] = (text[i / 7] >> (6 - i % 7)) & 1;
  // The runs add up to 70 bits but do not fall on character boundaries: the first 12 bits hold 'H'
  // and five bits of 'E', whose last two come with the next run.
  const int runs[] = {12, 12, 12, 12, 12, 10};
  int pos = 0;
  for (int n : runs) {
    int w = 0;
    // Bits are left-justified in a 12-bit field, the first at bit 11. In the last run of 10, bits
    // 0 and 1 stay zero and the count passed tells that they are not text.
    for (int i = 0; i < n; ++i) w |= bits[pos + i] << (11 - i);
    DtmRx_PutChars(w, n);
    pos += n;
  }
  EXPECT_EQ(DtmRx_TextCount(), 10);
  DtmRx_FlushText();
  EXPECT_NE(ui.data.find("HELLO WORL"), std::string::npos);
}

TEST_F(Cmd, DtmBitsCarryAcrossWords) {
  DtmRx_PutBits(0x1FFFFF, 21);  // two bytes and five bits pending
  EXPECT_EQ(DtmRx_ByteCount(), 2);
  // The bits are left-justified in 21, so the three ones sit in bits 18 to 20. With the five
  // pending they make eight.
  DtmRx_PutBits(0x1C0000, 3);   // the three bits that complete the third byte
  EXPECT_EQ(DtmRx_ByteCount(), 3);
  DtmRx_FlushBytes();
  EXPECT_EQ(DtmRx_ByteCount(), 0);
}

TEST_F(Cmd, TextCollectionFlushesAtItsLimit) {
  for (int i = 0; i < kDtmRxTextMax; ++i) DtmRx_AddTextChar('A');
  EXPECT_EQ(DtmRx_TextCount(), kDtmRxTextMax);
  // Filling the text to its limit does not flush it; the next character does, and then starts the
  // new collection, which leaves a count of 1.
  DtmRx_AddTextChar('B');
  EXPECT_EQ(DtmRx_TextCount(), 1);
}

}  // namespace
