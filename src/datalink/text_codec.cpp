#include "datalink/text_codec.h"

#include <array>

namespace {

struct Code {
  uint16_t bits;  // right-aligned, sent most significant first
  uint8_t length;
};

constexpr Code Bits(const char *s) {
  Code c{0, 0};
  for (; *s; ++s, ++c.length) c.bits = static_cast<uint16_t>((c.bits << 1) | (*s == '1'));
  return c;
}
constexpr Code Word16(uint16_t v) { return Code{v, 16}; }

constexpr Code kEnd = Word16(0xF0F0);
constexpr Code kRun = Bits("11110000111001");
constexpr Code kNoOp = Bits("1111000011101");
// Repetitions cheaper than this many bits are written out code by code.
constexpr size_t kRunThreshold = 23;
// A run's count byte; larger runs go out as several runs.
constexpr size_t kRunMax = 255;
// What one run costs in the size estimate (escape and count).
constexpr size_t kRunEstimate = 22;
// 16-bit codes above this that the table does not hold stand for (code &
// 0x7F) | 0x80.
constexpr uint32_t kHighCodeFloor = 0xF2FF;

constexpr std::array<Code, 128> MakeTable() {
  std::array<Code, 128> t{};
  for (int c = 0x00; c <= 0x07; ++c) t[c] = Word16(static_cast<uint16_t>(0xF0F8 + c));
  t[0x08] = Word16(0xF0F2);
  t[0x09] = Word16(0xF0F3);
  t[0x0A] = Bits("001101");
  t[0x0B] = Word16(0xF0F4);
  t[0x0C] = Word16(0xF0F5);
  t[0x0D] = Bits("001100");
  t[0x0E] = Word16(0xF0F6);
  t[0x0F] = Word16(0xF0F7);
  for (int c = 0x10; c <= 0x1F; ++c) t[c] = Word16(static_cast<uint16_t>(0xF380 + c - 0x10));
  t[0x7F] = Word16(0xF0F1);
  const char *printable[0x7F - 0x20] = {
      "10",             "11110011101",    "110001101100",   "0010100011011",   // space ! " #
      "0001010111001",  "110001101101",   "111100111001",   "110001101110",    // $ % & '
      "110011011",      "110011100",      "001010001100",   "111100111110",    // ( ) * +
      "1100101",        "00010101111",    "1100100",        "11110011110",     // , - . /
      "11000111",       "001010000",      "0001011010",     "0001011011",      // 0 1 2 3
      "0001011100",     "0001010101",     "0001011101",     "0001011110",      // 4 5 6 7
      "0001011111",     "0001010010",     "00101000111",    "11110000110100",  // 8 9 : ;
      "0001010111010",  "1111000010",     "111100111111",   "1100110101",      // < = > ?
      "0001010111000",  "00101001",       "11001111",       "11110001",        // @ A B C
      "11110100",       "11000000",       "11001100",       "00010100111",     // D E F G
      "0010100010",     "11110010",       "1100000110",     "1100110100",      // H I J K
      "110011101",      "111101010",      "111100000",      "000101000",       // L M N O
      "000101100",      "00101000110101", "110000010",      "1111011",         // P Q R S
      "0001101",        "1100000111",     "1100011000",     "0001010100",      // T U V W
      "0001010111011",  "1111010111",     "1100011001",     "00101000110100",  // X Y Z [
      "11110000110101", "11110000110111", "11000110111111", "111100001100",    // \ ] ^ _
      "11110000111000", "01000",          "0000110",        "010011",          // ` a b c
      "00111",          "011",            "0000111",        "000111",          // d e f g
      "000100",         "1101",           "00010100110",    "0010101",         // h i j k
      "000010",         "001011",         "0101",           "010010",          // l m n o
      "11000010",       "1111010110",     "1110",           "00100",           // p q r s
      "00000",          "11111",          "11000011",       "0001100",         // t u v w
      "1100011010",     "0001010110",     "1100010",        "11000110111110",  // x y z {
      "11110000110110", "11000110111101", "11000110111100",                    // | } ~
  };
  for (int c = 0x20; c < 0x7F; ++c) t[c] = Bits(printable[c - 0x20]);
  return t;
}
constexpr std::array<Code, 128> kCodes = MakeTable();

// Decoding walks a binary tree of the codes, one bit at a time.
enum : int16_t { SYM_NONE = -1, SYM_END = 256, SYM_RUN = 257, SYM_NOOP = 258 };
struct Node {
  int16_t child[2];
  int16_t symbol;
};
constexpr size_t kMaxNodes = 512;

struct CodeTree {
  std::array<Node, kMaxNodes> nodes{};
  size_t used = 0;

  constexpr CodeTree() {
    nodes[0] = Node{{-1, -1}, SYM_NONE};
    used = 1;
    for (int c = 0; c < 128; ++c) Insert(kCodes[c], static_cast<int16_t>(c));
    Insert(kEnd, SYM_END);
    Insert(kRun, SYM_RUN);
    Insert(kNoOp, SYM_NOOP);
  }
  constexpr void Insert(Code code, int16_t symbol) {
    size_t n = 0;
    for (int i = code.length - 1; i >= 0; --i) {
      // A code that is the prefix of another (or a full table) stops the
      // constant evaluation: the table below cannot be built wrong.
      if (nodes[n].symbol != SYM_NONE) throw "code table is not prefix-free";
      const int b = (code.bits >> i) & 1;
      if (nodes[n].child[b] < 0) {
        if (used >= kMaxNodes) throw "code tree too large";
        nodes[used] = Node{{-1, -1}, SYM_NONE};
        nodes[n].child[b] = static_cast<int16_t>(used++);
      }
      n = static_cast<size_t>(nodes[n].child[b]);
    }
    if (nodes[n].symbol != SYM_NONE || nodes[n].child[0] >= 0 || nodes[n].child[1] >= 0)
      throw "code table is not prefix-free";
    nodes[n].symbol = symbol;
  }
};
constexpr CodeTree kTree{};

constexpr char SwapCase(char c) {
  return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? static_cast<char>(c ^ 0x20) : c;
}

bool Encodable(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c > 0x7F) return false;
  }
  return true;
}

size_t RunLength(const char *text, size_t length, size_t i) {
  size_t d = 1;
  while (i + d < length && text[i + d] == text[i]) ++d;
  return d;
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t> &out) : out_(out) { out_.clear(); }
  void Put(uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
      if (count_ % 8 == 0) out_.push_back(0);
      out_.back() = static_cast<uint8_t>(out_.back() | (((bits >> i) & 1u) << (count_ % 8)));
      ++count_;
    }
  }
  void Put(Code c) { Put(c.bits, c.length); }
  size_t Count() const { return count_; }

 private:
  std::vector<uint8_t> &out_;
  size_t count_ = 0;
};

void Encode7Bit(const char *text, size_t length, std::vector<uint8_t> &out) {
  BitWriter w(out);
  for (size_t i = 0; i < length; ++i) w.Put(static_cast<unsigned char>(text[i]) & 0x7Fu, 7);
}

void EncodeCoded(const char *text, size_t length, bool swap, std::vector<uint8_t> &out) {
  BitWriter w(out);
  for (size_t i = 0; i < length;) {
    const char c = swap ? SwapCase(text[i]) : text[i];
    const Code code = kCodes[static_cast<unsigned char>(c)];
    w.Put(code);
    const size_t d = RunLength(text, length, i);
    size_t repeat = d - 1;
    if (repeat * code.length >= kRunThreshold) {
      while (repeat > kRunMax) {
        w.Put(kRun);
        w.Put(static_cast<uint32_t>(kRunMax), 8);
        repeat -= kRunMax;
      }
      if (repeat * code.length >= kRunThreshold) {
        w.Put(kRun);
        w.Put(static_cast<uint32_t>(repeat), 8);
        repeat = 0;
      }
    }
    for (; repeat > 0; --repeat) w.Put(code);
    i += d;
  }
  if (w.Count() % 8 != 0) w.Put(kEnd);
}

// Receives what the decoder produces: the first pass counts, the second
// writes into the text sized by the first.
struct CountSink {
  size_t count = 0;
  void Put(char, size_t times) { count += times; }
};
struct WriteSink {
  std::string &text;
  size_t limit;
  void Put(char c, size_t times) {
    const size_t room = limit - text.size();
    text.append(times < room ? times : room, c);
  }
};

// Runs the stream to END or to its last whole code. False when a 16-bit
// pattern matches nothing.
template <typename Sink>
bool WalkCoded(const uint8_t *bytes, size_t length, bool swap, Sink &sink) {
  const size_t bits = length * 8;
  int node = 0;
  uint32_t reg = 0;
  int count = 0;
  bool runMode = false;
  int last = -1;
  for (size_t pos = 0; pos < bits; ++pos) {
    const int bit = (bytes[pos / 8] >> (pos % 8)) & 1;
    reg = (reg << 1) | static_cast<uint32_t>(bit);
    ++count;
    if (runMode) {
      if (count == 8) {
        if (last >= 0) sink.Put(static_cast<char>(last), reg & 0xFF);
        runMode = false;
        node = 0;
        reg = 0;
        count = 0;
      }
      continue;
    }
    int symbol = SYM_NONE;
    if (node >= 0) {
      node = kTree.nodes[static_cast<size_t>(node)].child[bit];
      if (node >= 0) symbol = kTree.nodes[static_cast<size_t>(node)].symbol;
    }
    if (symbol == SYM_NONE && count < 16) continue;
    if (symbol == SYM_NONE) {
      if (reg <= kHighCodeFloor) return false;
      symbol = static_cast<int16_t>((reg & 0x7F) | 0x80);
    }
    node = 0;
    reg = 0;
    count = 0;
    if (symbol == SYM_END) return true;
    if (symbol == SYM_RUN) {
      runMode = true;
    } else if (symbol != SYM_NOOP) {
      const char c = swap ? SwapCase(static_cast<char>(symbol)) : static_cast<char>(symbol);
      sink.Put(c, 1);
      last = static_cast<unsigned char>(c);
    }
  }
  return true;
}

}  // namespace

size_t TextCodec::EstimateBits(const char *text, size_t length, int method) {
  if (method == TEXTCODEC_7BIT) return 7 * length;
  const bool swap = method == TEXTCODEC_SWAPPED;
  size_t total = 0;
  for (size_t i = 0; i < length;) {
    const char c = swap ? SwapCase(text[i]) : text[i];
    const size_t len = kCodes[static_cast<unsigned char>(c) & 0x7F].length;
    const size_t d = RunLength(text, length, i);
    total += len;
    if (d > 1) {
      if (d * len < kRunThreshold) {
        total += d * len;
      } else {
        total += kRunEstimate * ((d - 1 + kRunMax - 1) / kRunMax);
      }
    }
    i += d;
  }
  if (total % 8 != 0) total += kEnd.length;
  return total;
}

bool TextCodec::EncodeAs(const char *text, size_t length, int method) {
  output_.clear();
  method_ = method;
  if (length == 0 || !Encodable(text, length)) return false;
  switch (method) {
    case TEXTCODEC_7BIT: Encode7Bit(text, length, output_); break;
    case TEXTCODEC_CODED: EncodeCoded(text, length, false, output_); break;
    case TEXTCODEC_SWAPPED: EncodeCoded(text, length, true, output_); break;
    default: method_ = TEXTCODEC_7BIT; return false;
  }
  return true;
}

bool TextCodec::Encode(const char *text, size_t length) {
  const size_t plain = EstimateBits(text, length, TEXTCODEC_7BIT);
  const size_t coded = EstimateBits(text, length, TEXTCODEC_CODED);
  const size_t swapped = EstimateBits(text, length, TEXTCODEC_SWAPPED);
  int method = coded <= swapped ? TEXTCODEC_CODED : TEXTCODEC_SWAPPED;
  if (plain < coded && plain < swapped) method = TEXTCODEC_7BIT;
  // Never longer than the text (seven bits a character at most): the code
  // goes whenever the text can be encoded, as a peer expects of abc.
  return EncodeAs(text, length, method) && output_.size() <= length;
}

bool TextCodec::Decode(const uint8_t *bytes, size_t length, int method) {
  text_.clear();
  if (length == 0 || bytes == nullptr) return false;
  if (method == TEXTCODEC_7BIT) {
    size_t n = length * 8 / 7;
    // Seven whole bytes end with seven bits of padding when the text was
    // one character short of a multiple of eight; the peer's NUL-terminated
    // text ends there.
    auto at = [&](size_t k) {
      unsigned v = 0;
      for (size_t b = 7 * k; b < 7 * k + 7; ++b) v = (v << 1) | ((bytes[b / 8] >> (b % 8)) & 1u);
      return static_cast<char>(v);
    };
    if (length % 7 == 0 && at(n - 1) == 0) --n;
    text_.reserve(n);
    for (size_t k = 0; k < n; ++k) text_.push_back(at(k));
    return true;
  }
  if (method != TEXTCODEC_CODED && method != TEXTCODEC_SWAPPED) return false;
  const bool swap = method == TEXTCODEC_SWAPPED;
  CountSink counter;
  if (!WalkCoded(bytes, length, swap, counter)) return false;
  std::string text;
  text.reserve(counter.count);
  WriteSink writer{text, counter.count};
  WalkCoded(bytes, length, swap, writer);
  text_ = std::move(text);
  return true;
}

void TextCodec::Reset() {
  output_.clear();
  output_.shrink_to_fit();
  method_ = TEXTCODEC_7BIT;
  text_.clear();
  text_.shrink_to_fit();
}
