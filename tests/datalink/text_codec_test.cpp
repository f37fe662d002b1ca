#include "datalink/text_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Output(const TextCodec &codec) {
  return Bytes(codec.Output(), codec.Output() + codec.OutputLength());
}

std::string Decoded(const TextCodec &codec) { return std::string(codec.Text(), codec.TextLength()); }

// Packs a stream written as '0'/'1' (spaces ignored) the way the link
// sends it: the first bit of the stream is bit 0 of byte 0.
Bytes Pack(const std::string &stream) {
  Bytes out;
  size_t n = 0;
  for (char c : stream) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<uint8_t>(out.back() | (1u << (n % 8)));
    ++n;
  }
  return out;
}

std::string Bits8(unsigned v) {
  std::string s;
  for (int i = 7; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
  return s;
}

const std::string kEnd = "1111000011110000";
const std::string kRun = "11110000111001";
const std::string kNoOp = "1111000011101";

bool DecodeStream(TextCodec &codec, const std::string &stream, int method = TEXTCODEC_CODED) {
  const Bytes b = Pack(stream);
  return codec.Decode(b.data(), b.size(), method);
}

// a = 0x61 = 1100001, b = 1100010, c = 1100011 in 7 bits: the stream
// 1100001 1100010 1100011 read eight bits at a time from bit 0 gives
// byte 0 = 1,1,0,0,0,0,1,1 -> 0xC3, byte 1 = 1,0,0,0,1,0,1,1 -> 0xD1 and
// byte 2 = 0,0,0,1,1 -> 0x18.
// Coded: a 01000, b 0000110, c 010011 (18 bits) and END (34 bits):
// 0,1,0,0,0,0,0,0 -> 0x02; 0,1,1,0,0,1,0,0 -> 0x26; 1,1,1,1,1,1,0,0 -> 0x3F;
// 0,0,1,1,1,1,0,0 -> 0x3C; 0,0 -> 0x00.
// Swapped (ABC): A 00101001, B 11001111, C 11110001, 24 bits, no END:
// 0x94, 0xF3, 0x8F.
TEST(TextCodec, AbcVectors) {
  const char *abc = "abc";
  EXPECT_EQ(TextCodec::EstimateBits(abc, 3, TEXTCODEC_7BIT), 21u);
  EXPECT_EQ(TextCodec::EstimateBits(abc, 3, TEXTCODEC_CODED), 34u);
  EXPECT_EQ(TextCodec::EstimateBits(abc, 3, TEXTCODEC_SWAPPED), 24u);

  TextCodec codec;
  // 7-bit is chosen (identifier 5), three bytes for three characters.
  EXPECT_TRUE(codec.Encode(abc, 3));
  EXPECT_EQ(codec.Method(), TEXTCODEC_7BIT);
  EXPECT_EQ(Output(codec), (Bytes{0xC3, 0xD1, 0x18}));

  ASSERT_TRUE(codec.EncodeAs(abc, 3, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), (Bytes{0x02, 0x26, 0x3F, 0x3C, 0x00}));
  ASSERT_TRUE(codec.EncodeAs(abc, 3, TEXTCODEC_SWAPPED));
  EXPECT_EQ(Output(codec), (Bytes{0x94, 0xF3, 0x8F}));

  const struct {
    Bytes bytes;
    int method;
  } received[] = {{{0xC3, 0xD1, 0x18}, 0}, {{0x02, 0x26, 0x3F, 0x3C, 0x00}, 1}, {{0x94, 0xF3, 0x8F}, 2}};
  for (const auto &r : received) {
    ASSERT_TRUE(codec.Decode(r.bytes.data(), r.bytes.size(), r.method)) << r.method;
    EXPECT_EQ(Decoded(codec), "abc") << r.method;
    EXPECT_EQ(codec.Text()[3], '\0');
  }
}

// Ten capitals A, case swapped: a 01000, RUN 11110000111001, count 9 =
// 00001001, END: 43 bits. Bytes from bit 0: 0,1,0,0,0,1,1,1 -> 0xE2;
// 1,0,0,0,0,1,1,1 -> 0xE1; 0,0,1,0,0,0,0,1 -> 0x84; 0,0,1,1,1,1,1,0 -> 0x7C;
// 0,0,0,1,1,1,1,0 -> 0x78; 0,0,0 -> 0x00.
TEST(TextCodec, TenCapitalsRun) {
  const std::string text(10, 'A');
  EXPECT_EQ(TextCodec::EstimateBits(text.data(), 10, TEXTCODEC_7BIT), 70u);
  EXPECT_EQ(TextCodec::EstimateBits(text.data(), 10, TEXTCODEC_CODED), 46u);
  EXPECT_EQ(TextCodec::EstimateBits(text.data(), 10, TEXTCODEC_SWAPPED), 43u);
  TextCodec codec;
  EXPECT_TRUE(codec.Encode(text.data(), text.size()));
  EXPECT_EQ(codec.Method(), TEXTCODEC_SWAPPED);
  EXPECT_EQ(Output(codec), (Bytes{0xE2, 0xE1, 0x84, 0x7C, 0x78, 0x00}));
  const Bytes sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), TEXTCODEC_SWAPPED));
  EXPECT_EQ(Decoded(codec), text);
}

// e is 011: four e's are 12 bits of codes (three repetitions cost 9 bits,
// under the 23 a run would need) and END, 28 bits: 0,1,1,0,1,1,0,1 -> 0xB6;
// 1,0,1,1,1,1,1,1 -> 0xFD; 0,0,0,0,1,1,1,1 -> 0xF0; 0,0,0,0 -> 0x00.
// Nine e's repeat eight times, 24 bits, so a run goes out instead.
TEST(TextCodec, ShortRepeatsWrittenOut) {
  TextCodec codec;
  ASSERT_TRUE(codec.EncodeAs("eeee", 4, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), (Bytes{0xB6, 0xFD, 0xF0, 0x00}));
  ASSERT_TRUE(codec.EncodeAs("eeeeeeeee", 9, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), Pack("011" + kRun + Bits8(8) + kEnd));
  const Bytes sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Decoded(codec), "eeeeeeeee");
}

// Single codes against the table: space 10, CR 001100, DEL 0xF0F1 (16 bits,
// whole bytes, so no END).
TEST(TextCodec, SingleCodes) {
  TextCodec codec;
  ASSERT_TRUE(codec.EncodeAs(" ", 1, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), (Bytes{0x3D, 0x3C, 0x00}));
  ASSERT_TRUE(codec.EncodeAs("\r", 1, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), (Bytes{0xCC, 0xC3, 0x03}));
  ASSERT_TRUE(codec.EncodeAs("\x7f", 1, TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), (Bytes{0x0F, 0x8F}));
  // Every character alone, both ways; the swapped form of a letter is the
  // other letter's code.
  for (int c = 1; c < 128; ++c) {
    const char ch = static_cast<char>(c);
    for (int method : {0, 1, 2}) {
      ASSERT_TRUE(codec.EncodeAs(&ch, 1, method));
      const Bytes sent = Output(codec);
      ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), method)) << c;
      EXPECT_EQ(Decoded(codec), std::string(1, ch)) << c << " method " << method;
    }
  }
  ASSERT_TRUE(codec.EncodeAs("Q", 1, TEXTCODEC_SWAPPED));
  const Bytes swappedQ = Output(codec);
  ASSERT_TRUE(codec.EncodeAs("q", 1, TEXTCODEC_CODED));
  EXPECT_EQ(swappedQ, Output(codec));
}

// The estimate counts a run of d as d codes: "hello world" is 77 bits in
// 7-bit against 79 coded (h6 e3 l6 + ll 12, o6 sp2 w7 o6 r4 l6 d5 = 63, not
// whole bytes, +16), so 7-bit is chosen.
TEST(TextCodec, EstimatePrefers7Bit) {
  const char *hw = "hello world";
  EXPECT_EQ(TextCodec::EstimateBits(hw, 11, TEXTCODEC_7BIT), 77u);
  EXPECT_EQ(TextCodec::EstimateBits(hw, 11, TEXTCODEC_CODED), 79u);
  TextCodec codec;
  EXPECT_TRUE(codec.Encode(hw, 11));  // 10 bytes for 11
  EXPECT_EQ(codec.Method(), TEXTCODEC_7BIT);
  EXPECT_EQ(codec.OutputLength(), 10u);
}

TEST(TextCodec, TypedTextCompresses) {
  const std::string text =
      "the station will be on the air every evening from six until ten, listening on the "
      "usual channels; please send traffic as usual and repeat anything that arrives garbled.\r\n";
  TextCodec codec;
  ASSERT_TRUE(codec.Encode(text.data(), text.size()));
  EXPECT_EQ(codec.Method(), TEXTCODEC_CODED);
  EXPECT_LT(codec.OutputLength() * 10, text.size() * 7);  // well under 7 bits a character
  const Bytes sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), codec.Method()));
  EXPECT_EQ(Decoded(codec), text);
}

TEST(TextCodec, LongRunsInChunksOf255) {
  TextCodec codec;
  // 256 x's repeat 255 times: one run with count 255 (a count byte of 0
  // would mean no repetition to the receiver); 32 bits, so no END.
  std::string text(256, 'x');
  ASSERT_TRUE(codec.EncodeAs(text.data(), text.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), Pack("1100011010" + kRun + Bits8(255)));
  // 600 repeat 599 = 255 + 255 + 89.
  text.assign(600, 'x');
  ASSERT_TRUE(codec.EncodeAs(text.data(), text.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), Pack("1100011010" + kRun + Bits8(255) + kRun + Bits8(255) + kRun +
                                Bits8(89) + kEnd));
  Bytes sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Decoded(codec), text);
  // 257 repeat 256: a run of 255 and the last one written as its code.
  text.assign(257, 'x');
  ASSERT_TRUE(codec.EncodeAs(text.data(), text.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Output(codec), Pack("1100011010" + kRun + Bits8(255) + "1100011010" + kEnd));
}

TEST(TextCodec, DecoderSpecialCodes) {
  TextCodec codec;
  // Stops at END although more bytes follow.
  Bytes b = {0x02, 0x26, 0x3F, 0x3C, 0x00, 0x55, 0xAA, 0x13};
  ASSERT_TRUE(codec.Decode(b.data(), b.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Decoded(codec), "abc");
  // The no-op code produces nothing.
  ASSERT_TRUE(DecodeStream(codec, "01000" + kNoOp + "0000110" + kEnd));
  EXPECT_EQ(Decoded(codec), "ab");
  // Unknown 16-bit codes above 0xF2FF: (code & 0x7F) | 0x80.
  ASSERT_TRUE(DecodeStream(codec, "1111001100000000" "1111001101111111" + kEnd));
  EXPECT_EQ(Decoded(codec), "\x80\xFF");
  // 0xF0F8 is NUL: the length counts it.
  b = {0x0F, 0x1F, 0x0F, 0x0F};
  ASSERT_TRUE(codec.Decode(b.data(), b.size(), TEXTCODEC_CODED));
  EXPECT_EQ(Decoded(codec), std::string(1, '\0'));
  // Count 0 repeats nothing; a run before any character is dropped.
  ASSERT_TRUE(DecodeStream(codec, kRun + Bits8(200) + "01000" + kRun + Bits8(0) + kEnd));
  EXPECT_EQ(Decoded(codec), "a");
  // Swapped: letters come back in the other case, run included.
  ASSERT_TRUE(DecodeStream(codec, "01000" + kRun + Bits8(2) + "10" + "11000111" + kEnd, TEXTCODEC_SWAPPED));
  EXPECT_EQ(Decoded(codec), "AAA 0");
  // A code cut off by the end of the bytes is dropped (111 begins r, 1110).
  ASSERT_TRUE(DecodeStream(codec, "01000" "111"));
  EXPECT_EQ(Decoded(codec), "a");
}

TEST(TextCodec, DecoderRejects) {
  TextCodec codec;
  const Bytes b = {0xC3, 0xD1, 0x18};
  ASSERT_TRUE(codec.Decode(b.data(), b.size(), TEXTCODEC_7BIT));
  EXPECT_FALSE(codec.Decode(b.data(), 0, TEXTCODEC_7BIT));  // length 0 is ignored
  EXPECT_EQ(codec.TextLength(), 0u);
  EXPECT_STREQ(codec.Text(), "");
  EXPECT_FALSE(codec.Decode(b.data(), 0, TEXTCODEC_CODED));
  EXPECT_FALSE(codec.Decode(b.data(), b.size(), 3));
  EXPECT_FALSE(codec.Decode(b.data(), b.size(), -1));
}

// Every 16-bit start of a stream resolves to a code, so no received
// stream is rejected for its first code.
TEST(TextCodec, EveryPatternResolves) {
  TextCodec codec;
  for (uint32_t v = 0; v < 0x10000; ++v) {
    std::string s;
    for (int i = 15; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
    const Bytes b = Pack(s + "00000000");
    ASSERT_TRUE(codec.Decode(b.data(), b.size(), TEXTCODEC_CODED)) << std::hex << v;
  }
}

// A stream of runs expands only to the counted length, however many.
TEST(TextCodec, HostileRunsStayBounded) {
  std::string stream = "01000";
  for (int i = 0; i < 400; ++i) stream += kRun + Bits8(255);
  TextCodec codec;
  ASSERT_TRUE(DecodeStream(codec, stream));
  EXPECT_EQ(codec.TextLength(), 1u + 400u * 255u);
  EXPECT_EQ(Decoded(codec), std::string(1 + 400 * 255, 'a'));
}

// Seven characters fill seven bytes with seven bits of padding: no
// trailing NUL comes back.
TEST(TextCodec, SevenBitPadding) {
  TextCodec codec;
  ASSERT_TRUE(codec.EncodeAs("abcdefg", 7, TEXTCODEC_7BIT));
  EXPECT_EQ(codec.OutputLength(), 7u);
  Bytes sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), TEXTCODEC_7BIT));
  EXPECT_EQ(Decoded(codec), "abcdefg");
  ASSERT_TRUE(codec.EncodeAs("abcdefgh", 8, TEXTCODEC_7BIT));
  EXPECT_EQ(codec.OutputLength(), 7u);
  sent = Output(codec);
  ASSERT_TRUE(codec.Decode(sent.data(), sent.size(), TEXTCODEC_7BIT));
  EXPECT_EQ(Decoded(codec), "abcdefgh");
}

TEST(TextCodec, TextsThatGoPlain) {
  TextCodec codec;
  EXPECT_FALSE(codec.Encode("", 0));
  EXPECT_EQ(codec.OutputLength(), 0u);
  const std::string accented = "caf\xE9 au lait au lait au lait";
  EXPECT_FALSE(codec.Encode(accented.data(), accented.size()));
  EXPECT_EQ(codec.OutputLength(), 0u);
  const std::string withNul("aaaa\0bbbbbbbbbbbbbbbbbbbbbbbbbb", 31);
  EXPECT_FALSE(codec.Encode(withNul.data(), withNul.size()));
  EXPECT_FALSE(codec.EncodeAs(withNul.data(), withNul.size(), TEXTCODEC_CODED));
  EXPECT_FALSE(codec.EncodeAs("abc", 3, 3));
  EXPECT_EQ(codec.OutputLength(), 0u);
}

TEST(TextCodec, RandomRoundTrips) {
  std::mt19937 rng(1052);
  std::uniform_int_distribution<int> anyChar(1, 127);
  std::uniform_int_distribution<int> typed(0, 99);
  TextCodec codec;
  TextCodec receiver;
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(rng);
    for (int p = 0; p < pieces; ++p) {
      const int kind = typed(rng);
      if (kind < 15) {
        // A run of up to 1000 equal characters.
        text.append(std::uniform_int_distribution<size_t>(2, 1000)(rng), static_cast<char>(anyChar(rng)));
      } else {
        const size_t n = std::uniform_int_distribution<size_t>(0, 40)(rng);
        for (size_t i = 0; i < n; ++i) {
          // Mostly letters and spaces, like typed text, sometimes anything.
          const int r = typed(rng);
          text += r < 50 ? static_cast<char>('a' + r % 26)
                  : r < 65 ? ' '
                  : r < 80 ? static_cast<char>('A' + r % 26)
                           : static_cast<char>(anyChar(rng));
        }
      }
    }
    if (text.empty()) text = "x";
    const bool worth = codec.Encode(text.data(), text.size());
    ASSERT_GT(codec.OutputLength(), 0u);
    EXPECT_TRUE(worth);
    EXPECT_LE(codec.OutputLength(), text.size());
    Bytes sent = Output(codec);
    ASSERT_TRUE(receiver.Decode(sent.data(), sent.size(), codec.Method())) << round;
    ASSERT_EQ(Decoded(receiver), text) << round << " method " << codec.Method();
    for (int method : {0, 1, 2}) {
      ASSERT_TRUE(codec.EncodeAs(text.data(), text.size(), method));
      sent = Output(codec);
      ASSERT_TRUE(receiver.Decode(sent.data(), sent.size(), method));
      ASSERT_EQ(Decoded(receiver), text) << round << " method " << method;
    }
  }
}

}  // namespace
