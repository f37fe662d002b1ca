// DTM and DBM reception under arbitrary segments. Segments are built by the
// station's own transmit coding from the input's bytes and then damaged by
// the input (words changed, bits flipped, quality figures), or given raw;
// what the receivers accept goes on to the payload layer (text, file
// transfer, replies) in a folder of its own. Checks beyond the sanitizers:
// the receive collections stay within bounds, an undamaged segment is never
// refused, and a one-segment binary payload comes out as it went in.
//
// Input: byte 0 holds switches (bit 0: AQC-ALE mode), then records, each an
// op byte (low 3 bits) followed by its fields:
//   0 DTM segment: flags (bit 0 KD1, bit 1 KD2, bit 2 text, bit 3 ARQ,
//     bits 4-7 damage count n), length, the data, then n pairs (word, bit);
//     a pair whose word byte has bit 7 set changes that word's quality
//     figures instead of a bit.
//   1 DBM segment: flags as for DTM, length (two bytes, little endian), the
//     data, then n pairs of bytes, each a bit of the interleaved stream.
//   2 raw DTM: header (3 bytes), word count, the words (3 bytes each), then
//     the CRC word (3 bytes).
//   3 raw DBM: header (3 bytes), word periods k, then k x 19 bytes of bits.
//   4 reset: the next byte chooses which receive state is reset.
//   5 round trip: flags (bit 0 DBM), length, the data: a binary payload sent
//     as one segment and ended by an empty one, after a receive reset.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ale/frame/aqc_rx.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/word_builder.h"
#include "ale/msg/data_msg.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/ftp.h"
#include "station/ale_context.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "message receive fuzzer: %s\n", what);
  std::abort();
}

// Received files go into a folder of the fuzzer's own, never into the one
// it runs in (corpus and artifacts are named relative to that).
std::string g_workFolder, g_fuzzFolder;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Fail("no working folder");
  g_fuzzFolder = cwd;
  char tmpl[] = "/tmp/kestrel_msg_fuzz_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("no work folder");
  g_workFolder = tmpl;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_workFolder, ignored);
  });
}

// The payloads handed on since the last take.
std::vector<std::vector<uint8_t>> g_payloads;
void TapPayload(const uint8_t *bytes, int count, int) { g_payloads.emplace_back(bytes, bytes + count); }

void RestoreDatabase() {
  static std::vector<uint8_t> pristine;
  if (pristine.empty()) {
    Db_ResetForTest();
    Db_SetDefaults();
    Db_SetOwnAddress("ABC", 0);
    const uint8_t *image = reinterpret_cast<const uint8_t *>(Db_GetImage());
    pristine.assign(image, image + sizeof(DatabaseImage));
  }
  std::memcpy(static_cast<void *>(Db_GetImage()), pristine.data(), pristine.size());
}

void ResetModules(uint8_t switches) {
  RestoreDatabase();
  Db_GetConfig()->aqcEnabled = (switches & 1) ? 1 : 0;
  Display_ResetForTest();
  Station_AleEngine().Reset();  // every layer of the engine as new
  Ftp_ResetForTest();
  DtmRx_Reset();
  AleRx_InitDataMessage();
  Dbm_Init();
  DtmRx_SetPayloadTapForTest(TapPayload);
  g_payloads.clear();
}

void CheckBounds() {
  if (DtmRx_TextCount() < 0 || DtmRx_TextCount() > kDtmRxTextMax) Fail("data text out of bounds");
  if (DtmRx_ByteCount() < 0 || DtmRx_ByteCount() > kDtmRxBytesMax) Fail("data bytes out of bounds");
  if (DtmRx_DbmByteCount() < 0 || DtmRx_DbmByteCount() > kDtmRxBytesMax) Fail("block bytes out of bounds");
}

struct Reader {
  const uint8_t *p;
  size_t left;
  bool Has(size_t n) const { return left >= n; }
  uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *p++;
  }
  uint32_t Word24() { return uint32_t(Byte()) | (uint32_t(Byte()) << 8) | (uint32_t(Byte()) << 16); }
  std::vector<uint8_t> Bytes(size_t n) {
    n = std::min(n, left);
    std::vector<uint8_t> v(p, p + n);
    p += n;
    left -= n;
    return v;
  }
};

// The longest segment each form carries that the builders accept.
size_t DtmLength(size_t n, bool text) {
  if (text) return n <= size_t(kDtmBasicTextChars) ? n : std::min(n - n % 3, size_t(3 * kDtmMaxDataWords));
  if (n <= size_t(kDtmBasicBinaryBytes)) return n;
  // An extended binary segment fills whole 21-bit words: a multiple of 21 bytes.
  return std::min(n - n % 21, size_t(21 * (kDtmMaxDataWords / 8)));
}

constexpr uint32_t kCrcStart = 0xFFFF;

// Builds a DTM segment's words (24 bits each); empty when the form refuses it.
std::vector<uint32_t> BuildDtm(uint32_t kd, bool text, const std::vector<uint8_t> &data) {
  std::vector<uint32_t> words(kDtmRxEntries + 2);
  AleTx_CrcInit();
  const int n = Dtm_BuildSegment(kd | (text ? kDataKd3 : 0), data.data(), int(data.size()), words.data());
  if (n <= 0) return {};
  words.resize(size_t(n));
  for (uint32_t &w : words) w &= 0xFFFFFF;
  return words;
}

struct Quality {
  int vote = 0, golay = 0;
};

// Hands a segment's words to the receiver: header, data words, CRC word.
int FeedDtm(const std::vector<uint32_t> &words, const std::vector<Quality> &q) {
  if (words.empty()) return DtmRx_LastResult();
  DtmRx_TakeHeader(words[0], q[0].vote, q[0].golay, kCrcStart);
  for (size_t i = 1; i + 1 < words.size(); ++i) DtmRx_TakeWord(words[i], q[i].vote, q[i].golay);
  if (words.size() > 1) DtmRx_TakeCrcWord(words.back(), q.back().vote, q.back().golay);
  return DtmRx_LastResult();
}

// A DBM segment as the transmitter codes it: the header and the bits of its
// word periods.
struct DbmSegment {
  uint32_t header = 0;
  std::vector<uint8_t> bits;  // 147 per word period
};

DbmSegment BuildDbm(uint32_t kd, bool text, const std::vector<uint8_t> &data) {
  DbmSegment s;
  int blocks = 0, dc = 0;
  Dbm_SegmentShape(int(data.size()), text ? 1 : 0, &blocks, &dc);
  s.header = (text ? kDbmHeaderText : kDbmHeaderBinary) | (kd & (kDbmKd1 | kDbmKd2 | kDbmKd4)) | uint32_t(dc);
  if (blocks == 0) return s;
  std::vector<int> words(size_t(blocks) * kDbmBlockWords);
  Dbm_PackBits12(data.data(), int(data.size()), text ? 1 : 0, words.data(), int(words.size()));
  Dbm_AddCrcAndGolay(words.data(), int(words.size()));
  s.bits.resize(words.size() * 24);
  Dbm_Interleave(words.data(), int(words.size()), s.bits.data());
  return s;
}

int FeedDbm(const DbmSegment &s) {
  if (!Dbm_TakeHeader(s.header)) return DBM_RX_NONE;
  for (size_t at = 0; at + kAleWordBits <= s.bits.size(); at += kAleWordBits) Dbm_ReceiveBlock(&s.bits[at]);
  return Dbm_LastResult();
}

// The longest DBM segment the receiver takes with the default frame time:
// four blocks.
constexpr size_t kDbmMaxBytes = (4 * kDbmBlockBits - 16) / 8;

void DtmSegment(Reader &in) {
  const uint8_t flags = in.Byte();
  const bool text = (flags & 4) != 0;
  std::vector<uint8_t> data = in.Bytes(in.Byte());
  data.resize(DtmLength(data.size(), text));
  if (text)
    for (uint8_t &c : data) c &= 0x7F;
  const uint32_t kd = ((flags & 1) ? kDataKd1 : 0) | ((flags & 2) ? kDataKd2 : 0) | ((flags & 8) ? kDataKd4 : 0);
  std::vector<uint32_t> words = BuildDtm(kd, text, data);
  std::vector<Quality> q(words.size());
  bool damaged = false;
  for (int k = flags >> 4; k > 0 && in.Has(2); --k) {
    const uint8_t at = in.Byte(), what = in.Byte();
    if (words.empty()) continue;
    const size_t i = size_t(at & 0x7F) % words.size();
    if (at & 0x80) {
      q[i].vote = what & 0x3F;
      q[i].golay = what >> 6;
    } else {
      words[i] ^= 1u << (what % 24);
      damaged = true;
    }
  }
  const int result = FeedDtm(words, q);
  if (!words.empty() && !damaged && result == DTM_RX_FAILED) Fail("an undamaged DTM segment was refused");
}

void DbmSegmentOp(Reader &in) {
  const uint8_t flags = in.Byte();
  const bool text = (flags & 4) != 0;
  size_t length = in.Byte();
  length |= size_t(in.Byte()) << 8;
  std::vector<uint8_t> data = in.Bytes(std::min(length, kDbmMaxBytes));
  if (text)
    for (uint8_t &c : data) c &= 0x7F;
  const uint32_t kd = ((flags & 1) ? kDbmKd1 : 0) | ((flags & 2) ? kDbmKd2 : 0) | ((flags & 8) ? kDbmKd4 : 0);
  DbmSegment s = BuildDbm(kd, text, data);
  bool damaged = false;
  for (int k = flags >> 4; k > 0 && in.Has(2); --k) {
    const size_t bit = size_t(in.Byte()) | (size_t(in.Byte()) << 8);
    if (s.bits.empty()) continue;
    s.bits[bit % s.bits.size()] ^= 1;
    damaged = true;
  }
  const int result = FeedDbm(s);
  if (!damaged && result == DBM_RX_FAILED) Fail("an undamaged DBM segment was refused");
}

void RawDtm(Reader &in) {
  const uint32_t header = in.Word24();
  DtmRx_TakeHeader(header, 0, 0, kCrcStart);
  for (int n = in.Byte(); n > 0 && in.Has(3); --n) DtmRx_TakeWord(in.Word24(), 0, 0);
  if (in.Has(3)) DtmRx_TakeCrcWord(in.Word24(), 0, 0);
}

void RawDbm(Reader &in) {
  const uint32_t header = in.Word24();
  Dbm_TakeHeader(header);
  uint8_t bits[kAleWordBits];
  for (int k = in.Byte(); k > 0 && in.Has(19); --k) {
    const std::vector<uint8_t> packed = in.Bytes(19);
    for (int i = 0; i < kAleWordBits; ++i) bits[i] = (packed[size_t(i / 8)] >> (i % 8)) & 1;
    Dbm_ReceiveBlock(bits);
  }
}

void Reset(Reader &in) {
  switch (in.Byte() & 3) {
    case 0: DtmRx_ResetMessage(); break;
    case 1: DtmRx_ResetWordCount(); break;
    case 2: Dbm_Reset(); break;
    default: Dbm_ResetFill(); break;
  }
}

void RoundTrip(Reader &in) {
  const bool dbm = (in.Byte() & 1) != 0;
  std::vector<uint8_t> data = in.Bytes(in.Byte());
  if (dbm) data.resize(std::min(data.size(), kDbmMaxBytes));
  else data.resize(DtmLength(data.size(), false));
  if (data.empty()) return;
  g_payloads.clear();
  if (dbm) {
    Dbm_Reset();
    FeedDbm(BuildDbm(0, false, data));
    FeedDbm(BuildDbm(kDbmKd1, false, {}));
  } else {
    DtmRx_ResetMessage();
    std::vector<uint32_t> words = BuildDtm(0, false, data);
    FeedDtm(words, std::vector<Quality>(words.size()));
    words = BuildDtm(kDataKd1, false, {});
    FeedDtm(words, std::vector<Quality>(words.size()));
  }
  if (g_payloads.size() != 1) Fail("a one-segment payload was not handed on once");
  const std::vector<uint8_t> &got = g_payloads[0];
  // A DBM segment of more than one block carries whole blocks: the payload
  // comes with the fill bits' bytes behind it.
  const bool exact = dbm ? data.size() <= size_t(kDbmBasicBinaryBytes) : true;
  if (got.size() < data.size() || (exact && got.size() != data.size()) ||
      !std::equal(data.begin(), data.end(), got.begin()))
    Fail("a one-segment payload came out changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  Setup();
  if (chdir(g_workFolder.c_str()) != 0) Fail("cannot enter the work folder");
  ResetModules(data[0]);
  Reader in{data + 1, size - 1};
  while (in.Has(1)) {
    switch (in.Byte() & 7) {
      case 0: DtmSegment(in); break;
      case 1: DbmSegmentOp(in); break;
      case 2: RawDtm(in); break;
      case 3: RawDbm(in); break;
      case 4: Reset(in); break;
      case 5: RoundTrip(in); break;
      default: break;
    }
    CheckBounds();
  }
  DtmRx_SetPayloadTapForTest(nullptr);
  // Received files of one input are not kept for the next.
  std::error_code ignored;
  std::filesystem::remove_all("download", ignored);
  if (chdir(g_fuzzFolder.c_str()) != 0) Fail("cannot return to the fuzzer's folder");
  return 0;
}
