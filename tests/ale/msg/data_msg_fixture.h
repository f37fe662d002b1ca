// Shared helpers of the data-message tests: a hand-written CRC, a user
// interface port that keeps the data text and event lines, and the reset of
// every module the senders and receivers touch.
#pragma once
#include <cstdint>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "ale/engine/ale_engine.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/word_builder.h"
#include "ale/link/link_sm.h"
#include "ale/msg/data_msg.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "datalink/payload.h"
#include "station/ale_context.h"

namespace dmtest {

// CRC-16-CCITT bit by bit, MSB first, over 24-bit words.
inline uint16_t WordCrc(const std::vector<uint32_t> &words, uint16_t start = 0xFFFF) {
  uint16_t reg = start;
  for (uint32_t w : words)
    for (int b = 23; b >= 0; --b) {
      int top = (reg >> 15) & 1;
      reg = uint16_t(reg << 1);
      if (top ^ int((w >> b) & 1)) reg ^= 0x1021;
    }
  return reg;
}

class Port final : public NotifyPort {
 public:
  Port() { Notify_SetPort(this); }
  ~Port() override { Notify_SetPort(nullptr); }
  void TextChanged(NotifyText which, const char *added, bool) override {
    std::lock_guard<std::mutex> hold(lock);
    if (which == NOTIFY_DATA_TEXT) data += added;
    if (which == NOTIFY_EVENT_TEXT) events += added;
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  int CountEvents(const std::string &what) {
    std::lock_guard<std::mutex> hold(lock);
    int n = 0;
    for (size_t p = events.find(what); p != std::string::npos; p = events.find(what, p + 1)) ++n;
    return n;
  }
  // The data text without the lines that name each received text's kind and
  // sender ("[12:00:00][CHN 01][DTM][K1ABC          ]"): the texts alone.
  std::string Text() {
    std::lock_guard<std::mutex> hold(lock);
    static const std::regex header(R"(\[\d\d:\d\d:\d\d\]\[[^\]]*\]\[(DTM|DBM)\]\[[^\]]{15}\]\n)");
    return std::regex_replace(data, header, "");
  }
  int Headers(const std::string &kind) {
    std::lock_guard<std::mutex> hold(lock);
    const std::regex header("\\]\\[" + kind + "\\]\\[[^\\]]{15}\\]\n");
    return static_cast<int>(std::distance(std::sregex_iterator(data.begin(), data.end(), header), std::sregex_iterator()));
  }
  std::mutex lock;
  std::string data;
  std::string events;
};

struct Payload {
  std::vector<uint8_t> bytes;
  int dbm;
};
inline std::vector<Payload> &Payloads() {
  static std::vector<Payload> p;
  return p;
}
inline void PayloadTap(const uint8_t *b, int n, int dbm) { Payloads().push_back({{b, b + n}, dbm}); }

inline std::vector<int> &Responses() {
  static std::vector<int> r;
  return r;
}
inline void ResponseTap(int count) { Responses().push_back(count); }

// The station's engine and modules as new (queueing threads and the worker
// share the station's engine), the data-message layers started and their
// taps on; the taps off again at the end.
class FreshMessages {
 public:
  FreshMessages() {
    AleModem_Init(nullptr);
    DataMsg_InitQueues();
    DtmRx_Reset();
    AleRx_InitDataMessage();
    Dbm_Init();
    Payloads().clear();
    Responses().clear();
    DtmRx_SetPayloadTapForTest(PayloadTap);
    DtmRx_SetResponseTapForTest(ResponseTap);
    Dbm_SetResponseTapForTest(ResponseTap);
  }
  ~FreshMessages() {
    DtmRx_SetPayloadTapForTest(nullptr);
    DtmRx_SetResponseTapForTest(nullptr);
    Dbm_SetResponseTapForTest(nullptr);
    AleTx_SetWordTapForTest(nullptr);
  }

 private:
  aletest::FreshStationEngine station_;
};

inline std::vector<uint8_t> Text(int n, int seed = 0) {
  std::vector<uint8_t> t;
  for (int i = 0; i < n; ++i) t.push_back(uint8_t(0x20 + (i * 37 + seed) % 95));
  return t;
}
inline std::vector<uint8_t> Bytes(int n, int seed = 0) {
  std::vector<uint8_t> b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t((i * 151 + 7 + seed) & 0xFF));
  return b;
}

}  // namespace dmtest
