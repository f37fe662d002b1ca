// Two ALE engines in one process, each in a context of its own, and the air
// between them: what one transmits is taken off its transmit queue as symbols,
// read back into words by the word decoder's steps and handed to the other as
// received words; time is stepped by hand (g_nowMs). Used by the engine tests
// and by the desktop's AQC-ALE dialog tests, which drive one station's dialogs.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/link_sm.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "ale/word/word_modes.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "station/ale_context.h"
#include "station/api_dispatch.h"

namespace twoeng {

constexpr int kTickMs = SOFT_TIMER_TICK_MS;
constexpr int kWordMs = 392;  // one word period on the air

// The test's clock, read by both stations' linking protection.
inline long long g_nowMs = 0;

inline void At(long long ms, TodRecord *out) {
  *out = TodRecord{};
  out->hours = 12;
  out->day = 1;
  out->month = 1;
  out->year = 2026;
  Tod_AddMilliseconds(out, static_cast<int>(ms));
}
// As the station's transmit side reckons it: now, the audio still queued and
// the word itself.
inline void TxTime(TodRecord *out) { At(g_nowMs + AleModem_TxTimeLeft() + kWordMs, out); }
inline void RxTime(TodRecord *out) { At(g_nowMs, out); }

constexpr int kBookSize = 4;  // the peer and a few learned ones

// One station around its engine: the station's context, with an address,
// channels, scanning flag, address book, timers and console lines of its own.
class Side : public StationAleContext {
 public:
  Side(const char *own, const char *peer) : engine_(*this) {
    own_.inUse = 1;
    std::snprintf(own_.name, sizeof own_.name, "%s", own);
    ChannelRecord &c = channels_[1];
    c.number = 1;
    c.inUse = 1;
    c.usage = 3;
    c.scanGroups = 1;
    c.rxFrequency = c.txFrequency = 7001000;
    c.selfAddress = 0;
    for (OtherAddressRecord &o : book_) Db_ResetLqaTable(o.lqa);
    OtherAddressRecord &o = book_[0];
    o.inUse = 1;
    std::snprintf(o.name, sizeof o.name, "%s", peer);
    o.twrMs = 2048;
    o.twrtMs = 1045;
    o.heardMinutes = kDbNever;
  }

  AleEngine &Engine() { return engine_; }
  const char *Own() const { return own_.name; }

  OwnAddressRecord *GetOwnAddress(int slot) override {
    if (StationAleContext::GetOwnAddress(slot) == nullptr) return nullptr;
    return slot == 0 ? &own_ : &unusedOwn_;
  }
  OwnAddressRecord *FindOwnAddress(const char *name) override {
    return name && std::strcmp(name, own_.name) == 0 ? &own_ : nullptr;
  }

  // The channels and the scanning flag: this station's, not the database's.
  ChannelRecord *GetChannel(int channel) override {
    return channel >= 0 && channel < kDbChannelCount ? &channels_[channel] : nullptr;
  }
  int GetCurrentChannel() override { return current_; }
  int SetCurrentChannel(int channel) override {
    if (channel < 0 || channel >= kDbChannelCount) return -1;
    return current_ = channel;
  }
  void StoreChannel(const ChannelRecord *record) override {
    if (record != nullptr && record->number < kDbChannelCount) channels_[record->number] = *record;
  }
  int ChannelInScanGroup(int channel) override {
    const ChannelRecord *c = GetChannel(channel);
    const int group = GetScanGroup();
    return c != nullptr && c->inUse == 1 && group >= 0 && group < 32 && ((c->scanGroups >> group) & 1) ? 1 : 0;
  }
  int CountGroupChannels() override {
    int n = 0;
    for (int c = 1; c < kDbChannelCount; ++c) n += ChannelInScanGroup(c);
    return n;
  }
  int IsScanningActive() override { return scanning_; }
  void SetScanningActive() override { scanning_ = 1; }
  void ClearScanningActive() override { scanning_ = 0; }

  // The address book and what is measured of the stations in it. A reading
  // is kept as it came (the database blends it into earlier ones).
  OtherAddressRecord *GetOtherAddress(int slot) override {
    if (slot < 0 || slot >= kDbOtherCount) return nullptr;
    return slot < kBookSize ? &book_[slot] : &unusedOther_;
  }
  OtherAddressRecord *FindOtherAddress(const char *name) override {
    for (OtherAddressRecord &o : book_)
      if (name != nullptr && o.inUse == 1 && std::strcmp(o.name, name) == 0) return &o;
    return nullptr;
  }
  OtherAddressRecord *AddOtherAddress(const OtherAddressRecord *record) override {
    if (record == nullptr) return nullptr;
    if (OtherAddressRecord *o = FindOtherAddress(record->name)) return o;
    for (OtherAddressRecord &o : book_)
      if (o.inUse != 1) {
        o = *record;
        o.inUse = 1;
        Db_ResetLqaTable(o.lqa);
        return &o;
      }
    return nullptr;
  }
  void StoreLqa(const char *address, int channel, int sinad, int ber, int noise) override {
    OtherAddressRecord *o = FindOtherAddress(address);
    if (o == nullptr || channel < 0 || channel >= kDbChannelCount) return;
    o->heardMinutes = 0;
    o->lastChannel = static_cast<uint8_t>(channel);
    o->lqa[channel].measured = (sinad & 63) << 6 | (ber & 63);
    o->lqa[channel].measuredAge = 0;
    o->lqa[channel].noise = static_cast<uint8_t>(noise);
  }
  void StoreReportedLqa(const char *address, int channel, int sinad, int ber) override {
    OtherAddressRecord *o = FindOtherAddress(address);
    if (o == nullptr || channel < 0 || channel >= kDbChannelCount) return;
    o->lqa[channel].reported = (sinad & 63) << 6 | (ber & 63);
    o->lqa[channel].reportedAge = 0;
  }
  // Whether this station has measured `name` on `channel`.
  bool Heard(const char *name, int channel) {
    const OtherAddressRecord *o = FindOtherAddress(name);
    return o != nullptr && o->heardMinutes == 0 && o->lqa[channel].measuredAge == 0;
  }
  void SetLpKey(int slot) { channels_[1].lpKey = slot; }

  void Start(int id, unsigned ms) override { timers_[id] = ms / kTickMs > 0 ? int(ms / kTickMs) : 1; }
  void Stop(int id) override { timers_.erase(id); }
  void Extend(int id, unsigned ms) override {
    if (auto t = timers_.find(id); t != timers_.end()) t->second += int(ms / kTickMs);
  }
  void StartScanCountdown() override {}
  void StartScanCountdownFor(int) override {}
  void StopScanCountdown() override {}
  bool IsRunning(int id) override { return timers_.count(id) != 0; }
  // One tick of this station's timers; what runs out reaches its engine as
  // the station's worker hands it on.
  void Tick() {
    std::vector<int> due;
    for (auto &[id, ticks] : timers_)
      if (--ticks <= 0) due.push_back(id);
    for (int id : due) {
      timers_.erase(id);
      AleEngine::Scope scope(engine_);
      Api_DispatchTimer(id);
    }
  }

  void Print(const char *text) override { lines_.push_back(text); }
  void EventCleared(const char *address) override { lines_.push_back(Trimmed("CLEARED ", address)); }
  // The TO address text of the frame ends in a blank (the console pads it anyway).
  void EventLinked(const char *address) override { lines_.push_back(Trimmed("LINKED ", address)); }
  void EventFailed(const char *addresses) override { lines_.push_back(Trimmed("FAILED ", addresses)); }
  void EventCalling(const char *addresses) override { lines_.push_back(Trimmed("CALLING ", addresses)); }
  void NoHandshake() override { lines_.push_back("NO HANDSHAKE"); }
  void AmdReceived(const AmdStoreEntry *e) override {
    lines_.push_back(std::string("AMD ") + e->sender + " " + e->text);
  }
  // The AQC-ALE lines: tag, address (and the text with its CRC state).
  void AqcAmdReceived(const AmdStoreEntry *e, const char *text, int crcState) override {
    lines_.push_back(std::string("AQC AMD ") + e->sender + " " + text + " " + std::to_string(crcState));
  }
  void EventAqcLinked(const char *address) override { lines_.push_back(Trimmed("AQC LINKED ", address)); }
  void EventAck(const char *address) override { lines_.push_back(Trimmed("ACK ", address)); }
  void EventNak(const char *address) override { lines_.push_back(Trimmed("NAK ", address)); }
  void EventOperatorAck(const char *address) override { lines_.push_back(Trimmed("OPERATOR ACK ", address)); }
  void EventOperatorNak(const char *address) override { lines_.push_back(Trimmed("OPERATOR NAK ", address)); }
  void EventSendOperatorAck(const char *address) override {
    lines_.push_back(Trimmed("SEND OPERATOR ACK NOW ", address));
  }
  static std::string Trimmed(const char *tag, const char *addresses) {
    std::string line = std::string(tag) + addresses;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  bool Printed(const std::string &text) const { return Count(text) > 0; }
  int Count(const std::string &text) const {
    int n = 0;
    for (const std::string &l : lines_) n += l == text ? 1 : 0;
    return n;
  }
  int IsLinkedTwx() override { return linkedTwx; }
  int linkedTwx = 1;
  bool deaf = false;  // hears nothing from the air (switched off, out of range)
  std::string Lines() const {
    std::string all;
    for (const std::string &l : lines_) all += l + "|";
    return all;
  }

  int State() {
    AleEngine::Scope scope(engine_);
    return LinkSm_GetState();
  }
  int LinkedCount() {
    AleEngine::Scope scope(engine_);
    return LinkedTable_Count();
  }

  // Words handed to the transmitter (before protection), and as they went
  // out on the air.
  std::vector<uint32_t> handed, air;

 private:
  OwnAddressRecord own_{};
  OwnAddressRecord unusedOwn_{};
  ChannelRecord channels_[kDbChannelCount] = {};
  int current_ = 0;
  int scanning_ = 0;
  OtherAddressRecord book_[kBookSize] = {};
  OtherAddressRecord unusedOther_{};
  std::map<int, int> timers_;
  std::vector<std::string> lines_;
  AleEngine engine_;  // last: made once the context it works in is
};

inline Side *g_tapped = nullptr;
inline void Tap(uint32_t value) { g_tapped->handed.push_back(value & 0xFFFFFF); }

// A station's engine as the station starts it, on channel 1.
inline void InitSide(Side &s) {
  AleEngine::Scope scope(s.Engine());
  Ale_Db().SetCurrentChannel(1);
  AleModem_Init(nullptr);
  AleFrame_Init();
  LpHooks lp;
  lp.txTime = TxTime;
  lp.rxTime = RxTime;
  Lp_SetHooksForTest(&lp);
  LinkSm_Init();
}

// The frame `from` has queued goes on the air: its blocks read back into
// words, its end of transmission, then the words at the other station, each
// at the time its last symbol arrived, and the noise after the frame. The
// frame begins as the kind the receiver's acceptance test takes its first
// word for, as the word sync begins it.
inline void OnAir(Side &from, Side &to) {
  std::vector<AleWordRecord> words;
  {
    AleEngine::Scope scope(from.Engine());
    if (AleModem_TxQueueCount() == 0) return;
    while (AleModem_TxQueueCount() > 0) {
      WordDecoder d{};
      bool tones = true;
      for (int j = 0; j < kAleBlockSymbols; ++j) {
        const uint8_t s = AleModem_NextTxSymbol();
        tones = tones && s < 8;
        WordSync_Shift(&d, s & 7, 1.0f);
      }
      if (!tones) continue;  // tune, fill or burst blocks carry no word
      AleWordRecord r{};
      EXPECT_EQ(WordSync_Decode(&d), 0);
      r.word = static_cast<uint32_t>(d.word) & 0xFFFFFF;
      r.sinad = 1000.0;
      std::memcpy(r.bits, d.reg, sizeof r.bits);
      At(g_nowMs + static_cast<long long>(words.size() + 1) * kWordMs, &r.rxTime);
      words.push_back(r);
      from.air.push_back(r.word);
    }
    while (AleModem_NextTxSymbol() != SYMBOL_NONE) {
    }
    LinkSm_PostEvent(EV_TRANSMISSION_COMPLETE);
  }
  if (to.deaf || words.empty()) return;
  AleEngine::Scope scope(to.Engine());
  AleRx_SetAqcWord(0);
  AleUtil_IsAcceptableWord(words[0].word);
  AleRx_OnFrameBegin(AleRx_IsAqcWord() ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
  for (const AleWordRecord &r : words) AleRx_OnWord(r);
  AleWordRecord noise{};
  noise.bad = 1;
  AleRx_OnWord(noise);
}

}  // namespace twoeng
