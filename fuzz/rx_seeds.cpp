// Writes the starting inputs of the receive fuzzer: real frames as the
// transmit side builds them (calls, soundings, AMD with CRC, LQA, time
// exchange, AQC calls), each wrapped in the fuzzer's input layout.
// Usage: fuzz_rx_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ale/word/aqc_word.h"
#include "ale/frame/word_builder.h"
#include "ale/lp/lp_time.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "fuzz/rx_input.h"
#include "station/ale_context.h"

namespace {

std::vector<uint32_t> g_sent;
void Tap(uint32_t v) { g_sent.push_back(v & 0xFFFFFF); }

void Begin() {
  Db_ResetForTest();
  Db_SetDefaults();
  Display_ResetForTest();
  Station_AleEngine().Reset();  // every layer of the engine as new
  AleModem_Init(nullptr);
  AleTx_SetWordTapForTest(Tap);
  g_sent.clear();
}

int g_written = 0;

bool Write(const char *folder, uint8_t switches, uint8_t linkState,
           const std::vector<uint32_t> &words, bool aqc = false) {
  std::vector<uint8_t> in = {switches, linkState};
  if (aqc) {
    RxInput_Put(in, 1, RXOP_AQC);
    RxInput_Put(in, 1, RXOP_FRAME_BEGIN);
  } else {
    RxInput_Put(in, 0, RXOP_FRAME_BEGIN);
  }
  for (uint32_t w : words) RxInput_Put(in, w, RXOP_WORD, 0, 1);
  RxInput_Put(in, 0x123456, RXOP_WORD, 1);  // the word after the frame is unreadable
  // The same frame once more for the station mode, with time to answer it.
  RxInput_Put(in, (8000u << 3) | 7u, RXOP_OTHER);  // 4 s of virtual time
  bool ok = true;
  for (int station = 0; station < 2; ++station) {
    in[1] = station ? uint8_t(linkState | RXL_STATION) : linkState;
    char path[1024];
    std::snprintf(path, sizeof path, "%s/frame-%02d%s", folder, g_written, station ? "-station" : "");
    FILE *f = std::fopen(path, "wb");
    if (!f) {
      std::perror(path);
      return false;
    }
    ok &= std::fwrite(in.data(), 1, in.size(), f) == in.size();
    ok &= std::fclose(f) == 0;
  }
  ++g_written;
  return ok;
}

std::vector<uint32_t> Words(const uint32_t *w, int n) { return std::vector<uint32_t>(w, w + n); }

void Append(std::vector<uint32_t> &to, const std::vector<uint32_t> &more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const char *dir = argv[1];
  const uint8_t all = RXS_ALLCALL | RXS_ANYCALL | RXS_WILDCARD | RXS_NET;
  const uint8_t traced = all | RXS_TRACE_RX | RXS_TRACE_CMD | RXS_QRZ;
  bool ok = true;
  uint32_t buf[400];

  // Individual calls, cleared and not.
  const char *abc[] = {"ABC"};
  Begin();
  AleTx_SendToAddresses(1, abc);
  AleTx_SendTis("XYZ");
  ok &= Write(dir, all, 0, g_sent);
  ok &= Write(dir, traced, 10, g_sent);
  Begin();
  AleTx_SendToAddresses(1, abc);
  AleTx_SendTws("XYZ");
  ok &= Write(dir, all, 11, g_sent);

  // Group, net, long addresses and the global addresses.
  const char *group[] = {"ABC", "DEF", "ABCDEFGHIJKLMNO"};
  Begin();
  AleTx_SendToAddresses(3, group);
  AleTx_SendTis("KLMNOPQ");
  ok &= Write(dir, traced, 0, g_sent);
  for (const char *to : {"NET", "@?@", "@@?", "AB?", "@A?"}) {
    Begin();
    AleTx_SendToAddresses(1, &to);
    AleTx_SendTws("XYZ");
    ok &= Write(dir, all, 0, g_sent);
  }

  // Scanning call and soundings.
  Begin();
  AleTx_SendScanningCall(1, abc, 2);
  AleTx_SendToAddresses(1, abc);
  AleTx_SendTis("XYZ");
  ok &= Write(dir, all, 0, g_sent);
  Begin();
  AleTx_SendSoundTis("XYZ");
  ok &= Write(dir, traced, 0, g_sent);
  Begin();
  AleTx_SendSoundTws("XYZ");
  ok &= Write(dir, all, 0, g_sent);

  // Message sections: LQA, AMD with CRC (two sections), and a FROM address.
  Begin();
  AleTx_SendToAddresses(1, abc);
  std::vector<uint32_t> frame = g_sent;
  AleTx_CrcInit();
  int n = AleTx_BuildLqaWord(1, "ABC", buf);
  n += AleTx_BuildAmdWords("HELLO THERE", buf + n);
  n += AleTx_BuildCrcWord(buf + n);
  n += AleTx_BuildAmdWords("SECOND ONE", buf + n);
  n += AleTx_BuildCrcWord(buf + n);
  Append(frame, Words(buf, n));
  g_sent.clear();
  AleTx_SendFrom("DEF");
  AleTx_SendTis("XYZ");
  Append(frame, g_sent);
  ok &= Write(dir, traced, 0, frame);

  // Time exchange.
  Begin();
  AleTx_SendToAddresses(1, abc);
  frame = g_sent;
  n = TimeEx_BuildWords(0, buf);
  if (n > 0) Append(frame, Words(buf, n));
  g_sent.clear();
  AleTx_SendTis("XYZ");
  Append(frame, g_sent);
  ok &= Write(dir, traced, 0, frame);

  // Frames longer than the receiver keeps: a TO field past 96 characters,
  // more TO addresses than the ring holds and more AMDs than the list has rows.
  Begin();
  AleTx_SendToAddresses(1, abc);
  frame = g_sent;
  for (int i = 0; i < 40; ++i)
    frame.push_back(AleWord_PreambleValue(i % 2 ? PREAMBLE_REP : PREAMBLE_DATA) |
                    AleTx_PackChars('D', 'E', 'F'));
  g_sent.clear();
  AleTx_SendTis("XYZ");
  Append(frame, g_sent);
  ok &= Write(dir, all, 0, frame);
  Begin();
  frame.clear();
  for (int i = 0; i < 25; ++i)
    frame.push_back(AleWord_PreambleValue(PREAMBLE_TO) |
                    AleTx_PackChars('A' + i, i % 2 ? 'B' : 'C', 'C'));
  AleTx_SendTis("XYZ");
  Append(frame, g_sent);
  ok &= Write(dir, traced, 0, frame);
  Begin();
  AleTx_SendToAddresses(1, abc);
  frame = g_sent;
  for (int i = 0; i < 35; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "MESSAGE %d", i);
    n = AleTx_BuildAmdWords(text, buf);
    Append(frame, Words(buf, n));
  }
  g_sent.clear();
  AleTx_SendTis("XYZ");
  Append(frame, g_sent);
  ok &= Write(dir, traced, 0, frame);

  // Data text messages after a call: text, binary, an empty one, and the
  // ARQ response, each closing its own section.
  {
    static const uint8_t kText[] = "DATA TEXT FOR THE RECEIVER";
    static const uint8_t kBytes[] = {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x80, 0x7F, 0x10, 0x20};
    struct { uint32_t header; const uint8_t *data; int length; } segments[] = {
        {0x1000, kText, int(sizeof kText) - 1},   // text (KD3)
        {0x1000 | 0x2000 | 0x400, kText, 5},      // text asking for an answer (KD4)
        {0, kBytes, int(sizeof kBytes)},          // binary
        {0x1000, nullptr, 0},                     // empty
    };
    for (const auto &seg : segments) {
      Begin();
      AleTx_SendToAddresses(1, abc);
      frame = g_sent;
      uint32_t dtm[kDtmRxEntries + 8];
      n = Dtm_BuildSegment(seg.header, seg.data, seg.length, dtm);
      if (n > 0) Append(frame, Words(dtm, n));
      g_sent.clear();
      AleTx_SendTis("XYZ");
      Append(frame, g_sent);
      ok &= Write(dir, traced, 11, frame);
    }
    Begin();
    AleTx_SendToAddresses(1, abc);
    frame = g_sent;
    n = Dtm_BuildArqResponse(0x400, buf);
    Append(frame, Words(buf, n));
    g_sent.clear();
    AleTx_SendTws("XYZ");
    Append(frame, g_sent);
    ok &= Write(dir, all, 11, frame);
  }

  // AQC frames.
  n = AqcTx_BuildCall("ABC", "XYZ", buf, 400);
  if (n > 0) ok &= Write(dir, all, 0, Words(buf, n), true);
  n = AqcTx_BuildScanningCall("ABC", "XYZ", 2, 1, buf, 400);
  if (n > 0) ok &= Write(dir, all, 0, Words(buf, n), true);
  n = AqcTx_BuildSound(PREAMBLE_TIS, "XYZ", 2, 1, buf, 400);
  if (n > 0) ok &= Write(dir, traced, 0, Words(buf, n), true);
  n = AqcTx_BuildThisIs("XYZ", buf, 400);
  if (n > 0) ok &= Write(dir, all, 0, Words(buf, n), true);

  AleTx_SetWordTapForTest(nullptr);
  if (!ok) return 1;
  std::printf("fuzz_rx_seeds: %d frames in %s\n", g_written, dir);
  return 0;
}
