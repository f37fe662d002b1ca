// Two ALE engines in one process, each in a context of its own: its own
// address, channels, current channel, scanning flag, address book with the
// link quality it measures, soft timers and console lines; the settings of
// the station database (timing, keys) are shared. What one transmits is taken off its transmit queue as symbols, read
// back into words by the word decoder's steps and handed to the other as
// received words; time is stepped by hand. The links below can only be made if
// every layer's state really belongs to its engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "station/ale_context.h"
#include "station/api_dispatch.h"

namespace {

constexpr int kTickMs = SOFT_TIMER_TICK_MS;
constexpr int kWordMs = 392;  // one word period on the air

// The test's clock, read by both stations' linking protection.
long long g_nowMs = 0;

void At(long long ms, TodRecord *out) {
  *out = TodRecord{};
  out->hours = 12;
  out->day = 1;
  out->month = 1;
  out->year = 2026;
  Tod_AddMilliseconds(out, static_cast<int>(ms));
}
// As the station's transmit side reckons it: now, the audio still queued and
// the word itself.
void TxTime(TodRecord *out) { At(g_nowMs + AleModem_TxTimeLeft() + kWordMs, out); }
void RxTime(TodRecord *out) { At(g_nowMs, out); }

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
  void EventCleared(const char *address) override { lines_.push_back(std::string("CLEARED ") + address); }
  // The TO address text of the frame ends in a blank (the console pads it anyway).
  void EventLinked(const char *address) override { lines_.push_back(Trimmed("LINKED ", address)); }
  void EventFailed(const char *addresses) override { lines_.push_back(Trimmed("FAILED ", addresses)); }
  void EventCalling(const char *addresses) override { lines_.push_back(Trimmed("CALLING ", addresses)); }
  void NoHandshake() override { lines_.push_back("NO HANDSHAKE"); }
  void AmdReceived(const AmdStoreEntry *e) override {
    lines_.push_back(std::string("AMD ") + e->sender + " " + e->text);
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

Side *g_tapped = nullptr;
void Tap(uint32_t value) { g_tapped->handed.push_back(value & 0xFFFFFF); }

class TwoEngines : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowMs = 0;
    Db_SetScanGroup(0);
    Db_SetPttDelay(50);
    Db_SetListenTime(10);
    Db_SetCallAttemptsAllChannels(1);
    Db_SetCallAttemptsBestChannel(1);
    Db_DisableLqa();
    Db_DisableAqc();
    for (Side *s : {&a_, &b_}) {
      AleEngine::Scope scope(s->Engine());
      Ale_Db().SetCurrentChannel(1);
      AleModem_Init(nullptr);
      AleFrame_Init();
      LpHooks lp;
      lp.txTime = TxTime;
      lp.rxTime = RxTime;
      Lp_SetHooksForTest(&lp);
      LinkSm_Init();
    }
  }
  void TearDown() override {
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
  }

  void Protect() {
    Db_SetLpEnabled(1);
    LpKeySlot *k = Db_GetLpKey(1);
    k->keyHigh = 0x123456;
    k->keyLow = static_cast<int32_t>(0x789ABCDE);
    k->levels = 1 << AL2;
    k->inUse = 1;
    a_.SetLpKey(1);
    b_.SetLpKey(1);
  }

  // The frame `from` has queued goes on the air: its blocks read back into
  // words, its end of transmission, then the words at the other station, each
  // at the time its last symbol arrived, and the noise after the frame.
  void Air(Side &from, Side &to) {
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
        if (!tones) continue;  // tune or fill blocks carry no word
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
    if (to.deaf) return;
    AleEngine::Scope scope(to.Engine());
    AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
    for (const AleWordRecord &r : words) AleRx_OnWord(r);
    AleWordRecord noise{};
    noise.bad = 1;
    AleRx_OnWord(noise);
  }

  void Tick() {
    g_nowMs += kTickMs;
    a_.Tick();
    b_.Tick();
    Air(a_, b_);
    Air(b_, a_);
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
  }
  // Steps until both stations are in `state` (at most ms); true when they are.
  bool StepUntilBoth(int state, int ms) {
    for (int t = 0; t < ms; t += kTickMs) {
      if (a_.State() == state && b_.State() == state) return true;
      Tick();
    }
    return a_.State() == state && b_.State() == state;
  }
  bool StepUntilBothScanning(int ms) {
    for (int t = 0; t < ms; t += kTickMs) {
      if (Scanning(a_) && Scanning(b_)) return true;
      Tick();
    }
    return Scanning(a_) && Scanning(b_);
  }
  static bool Scanning(Side &s) {
    AleEngine::Scope scope(s.Engine());
    return LinkSm_IsInScanStates() == 1;
  }
  // A's words as handed to its transmitter, while it does something.
  template <class Do>
  void AtA(Do what) {
    AleEngine::Scope scope(a_.Engine());
    g_tapped = &a_;
    AleTx_SetWordTapForTest(Tap);
    what();
  }

  // Call, link, AMD on the link, clear, scanning again: the same whatever the
  // protection.
  void CallSendClear() {
    AtA([] { Ale_CallAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_TRUE(a_.Printed("LINKED BBB")) << a_.Lines();
    EXPECT_TRUE(b_.Printed("LINKED AAA")) << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 1);
    EXPECT_EQ(b_.LinkedCount(), 1);

    AtA([] { Ale_LinkedCallAddress("BBB", "HELLO BBB"); });
    for (int t = 0; t < 20000 && !b_.Printed("AMD AAA HELLO BBB"); t += kTickMs) Tick();
    EXPECT_TRUE(b_.Printed("AMD AAA HELLO BBB")) << b_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();

    AtA([] { Ale_ClearAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBothScanning(20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 0);
    EXPECT_EQ(b_.LinkedCount(), 0);
    EXPECT_TRUE(b_.Printed("CLEARED AAA")) << b_.Lines();

    // Each kept its own view: what it measured of the other, in its own book,
    // and its own channel and scanning; the station database saw none of it.
    EXPECT_TRUE(a_.Heard("BBB", 1));
    EXPECT_TRUE(b_.Heard("AAA", 1));
    EXPECT_EQ(a_.FindOtherAddress("AAA"), nullptr);
    EXPECT_EQ(b_.FindOtherAddress("BBB"), nullptr);
    EXPECT_EQ(a_.GetCurrentChannel(), 1);
    EXPECT_EQ(b_.GetCurrentChannel(), 1);
    EXPECT_EQ(Db_FindOtherAddress("AAA"), nullptr);
    EXPECT_EQ(Db_FindOtherAddress("BBB"), nullptr);
    EXPECT_EQ(Db_IsScanningActive(), 0);
    EXPECT_EQ(Db_GetCurrentChannel(), 0);
    EXPECT_EQ(Db_GetChannel(1)->inUse, 0);

    // A's operator stops and starts A's scanning: A's flag alone follows.
    {
      AleEngine::Scope scope(a_.Engine());
      LinkSm_PostEvent(EV_STOP_SCAN);
      EXPECT_EQ(a_.IsScanningActive(), 0);
      LinkSm_PostEvent(EV_START_SCAN);
    }
    EXPECT_TRUE(StepUntilBothScanning(1000)) << "A: " << a_.Lines();
    EXPECT_EQ(a_.IsScanningActive(), 1);
    EXPECT_EQ(b_.IsScanningActive(), 0);
    EXPECT_EQ(Db_IsScanningActive(), 0);
  }

  aletest::FreshStation station_{aletest::kDatabaseDefaults};  // what the two engines share, as new
  Side a_{"AAA", "BBB"};
  Side b_{"BBB", "AAA"};
};

TEST_F(TwoEngines, CallLinkAmdAndClearBetweenTwoEnginesInOneProcess) {
  CallSendClear();
  // Unprotected, the words on the air are the words handed to the transmitter.
  ASSERT_FALSE(a_.air.empty());
  EXPECT_EQ(a_.air, a_.handed);
}

// A leaves the link without a word (the station stopped and started again)
// while B still holds it, with Linked TWX off: A's first call links again,
// B answering it as a new call and saying LINKED once more, and both hold
// the link.
TEST_F(TwoEngines, AStationThatLostTheLinkLinksAgainOnItsFirstCall) {
  a_.linkedTwx = b_.linkedTwx = 0;
  AtA([] { Ale_CallAddress("BBB", ""); });
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  {
    AleEngine::Scope scope(a_.Engine());
    LinkedTable_Clear();
    LinkSm_Reset();
  }
  ASSERT_NE(a_.State(), LS_LINKED_IDLE);
  ASSERT_EQ(b_.State(), LS_LINKED_IDLE);
  AtA([] { Ale_CallAddress("BBB", ""); });
  for (int t = 0; t < 20000 && b_.Count("LINKED AAA") < 2; t += kTickMs) Tick();
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  EXPECT_EQ(a_.Count("LINKED BBB"), 2) << a_.Lines();
  EXPECT_EQ(b_.Count("LINKED AAA"), 2) << b_.Lines();
  EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
  EXPECT_EQ(a_.LinkedCount(), 1);
  EXPECT_EQ(b_.LinkedCount(), 1);
}

// The operator's CALL typed at A while A holds the link with B, as the console posts
// it: it goes on the link, whether B still holds it (the link stays up) or has
// lost it (B links again), and never fails at once with nothing sent. A says when
// it goes and how it ended, as for a call from scanning; an AMD on the link stays
// as it was (its text is its line).
TEST_F(TwoEngines, ACallTypedOnTheLinkGoesOnTheLink) {
  AtA([] { Ale_CallAddress("BBB", ""); });
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  auto type = [this](int kind, const char *text) {
    AtA([kind, text] {
      ApiEvent *ev = Api_AllocEvent(static_cast<int>(std::strlen(text)));
      ASSERT_NE(ev, nullptr);
      std::memset(ev, 0, sizeof *ev);
      ev->type = kind;
      std::strcpy(ev->addresses[0], "BBB");
      ev->addressCount = 1;
      ev->length = static_cast<int>(std::strlen(text));
      std::memcpy(ev->payload, text, std::strlen(text));
      Api_DispatchEvent(ev);  // which frees it
    });
  };
  for (bool bLost : {false, true}) {
    SCOPED_TRACE(bLost ? "B lost the link" : "B holds the link");
    if (bLost) {
      AleEngine::Scope scope(b_.Engine());
      LinkedTable_Clear();
      LinkSm_Reset();
    }
    const size_t sent = a_.air.size();
    const int bLinked = b_.Count("LINKED AAA");
    const int aCalling = a_.Count("CALLING BBB");
    const int aLinked = a_.Count("LINKED BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 3000; t += kTickMs) Tick();
    EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
    EXPECT_GT(a_.air.size(), sent) << "nothing went on the air";
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Count("LINKED BBB"), aLinked + 1) << a_.Lines();
    EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
    EXPECT_EQ(b_.Count("LINKED AAA"), bLost ? bLinked + 1 : bLinked) << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 1);
    EXPECT_EQ(b_.LinkedCount(), 1);
  }
  {
    SCOPED_TRACE("an AMD on the link");
    const std::string before = a_.Lines();
    const int amds = b_.Count("AMD AAA HELLO BBB");
    type(API_EV_CALL_WITH_MESSAGE, "HELLO BBB");
    for (int t = 0; t < 20000 && b_.Count("AMD AAA HELLO BBB") == amds; t += kTickMs) Tick();
    EXPECT_EQ(b_.Count("AMD AAA HELLO BBB"), amds + 1) << b_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Lines(), before) << "an AMD on the link prints nothing at the sender";
  }
  {
    SCOPED_TRACE("without Linked TWX at A");  // its frames on the link wait for no answer
    a_.linkedTwx = 0;
    const int aCalling = a_.Count("CALLING BBB");
    const int aLinked = a_.Count("LINKED BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 3000; t += kTickMs) Tick();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    EXPECT_EQ(a_.Count("LINKED BBB"), aLinked + 1) << a_.Lines();
    a_.linkedTwx = 1;
  }
  {
    SCOPED_TRACE("B no longer hears");
    b_.deaf = true;
    const int aCalling = a_.Count("CALLING BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 10000 && !a_.Printed("FAILED BBB"); t += kTickMs) Tick();
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    EXPECT_EQ(a_.Count("FAILED BBB"), 1) << a_.Lines();
    EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
    EXPECT_EQ(a_.State(), LS_LINKED_IDLE) << "the link stays up until TWA";
    EXPECT_EQ(a_.LinkedCount(), 1);
  }
}

TEST_F(TwoEngines, TheSameUnderAl2Protection) {
  Protect();
  CallSendClear();
  // Protected, hardly a word goes out as it was handed over, yet B read them all.
  ASSERT_EQ(a_.air.size(), a_.handed.size());
  size_t same = 0;
  for (size_t i = 0; i < a_.air.size(); ++i) same += a_.air[i] == a_.handed[i] ? 1 : 0;
  EXPECT_LT(same * 10, a_.air.size()) << same << " of " << a_.air.size() << " words in clear";
}

}  // namespace
