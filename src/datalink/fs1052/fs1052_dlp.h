// The station's data link over the serial-tone modem: moves whole messages
// to and from one remote station over an established ALE link, in control
// and data frames. Three state machines (link, data, message) inside one
// object. It owns no thread and no I/O: the host feeds it received bytes,
// a 10 ms tick and the end of each transmission, and takes transmissions,
// trace text and user events back through callbacks and a queue.
//
// Every entry point takes the object's lock. Callbacks never run under it:
// what the machines hand out (transmissions, trace text, receiver resets,
// event notices) is queued as owned copies and delivered after the lock is
// released, in order, one thread at a time. A callback may call back in.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "datalink/fs1052/dlp_types.h"

class FS1052Dlp {
 public:
  // The modem receiver should return to preamble search.
  using RxResetCallback = std::function<void()>;
  // Put one series on air; the host owns the bytes from here on.
  using TransmitCallback = std::function<void(DlpTransmission)>;
  using TraceCallback = std::function<void(const std::string &)>;
  // Called with the mode keyword just before each transmission.
  using ModemRateCallback = std::function<void(const std::string &)>;
  // A user event waits in the queue (NextEvent takes it).
  using EventCallback = std::function<void()>;
  // Monotonic milliseconds; only the transmitter watchdog reads it.
  using Clock = std::function<int64_t()>;
  // Uniform 32-bit random numbers (the retry back-off).
  using Random = std::function<uint32_t()>;

  FS1052Dlp();
  ~FS1052Dlp();
  FS1052Dlp(const FS1052Dlp &) = delete;
  FS1052Dlp &operator=(const FS1052Dlp &) = delete;

  // --- configuration ---
  void Configure(const DlpOptions &options);
  void Configure(const int32_t options[11]);
  void SetTrace(int on);
  void SetOwnAddress(const char *text, int length);
  void SetRemoteAddress(const char *text, int length);
  void SetRxResetCallback(RxResetCallback cb);
  void SetTransmitCallback(TransmitCallback cb);
  void SetTraceCallback(TraceCallback cb);
  void SetModemRateCallback(ModemRateCallback cb);
  void SetEventCallback(EventCallback cb);
  void SetClock(Clock clock);
  void SetRandom(Random random);
  // Bytes the modem takes in one transmission, per modem mode (0..13): a
  // series is cut so that it fits at the rate it goes in. Values above the
  // object's own transmit buffer (100,000 bytes) change nothing.
  void SetTransmitLimits(const int bytesPerMode[kDlpModemModes]);

  // --- link life ---
  void SetLinkAvailable();
  // Link gone or activity killed: no transmit, every slot released, the
  // machines idle; timers keep running. A message still waiting to go is
  // reported TX_ABANDONED and one half received RX_FAILED, with the reason
  // given (never MESSAGE_FAILED: nothing goes back to its submitter).
  void Reset(int reason = DLP_FAIL_KILLED);
  // Every slot released as by Reset, timers stopped, machines idle, message
  // numbers from 0 again. The link availability stays.
  void Stop(int reason = DLP_FAIL_LINK_LOST);

  // --- traffic ---
  // Queues a copy of a message; the transfer starts at the next poll with the
  // link available. Returns the transmit slot (0..19), or -1 when the
  // message is empty, longer than 2,097,151 bytes or all slots are in use.
  int SubmitMessage(const uint8_t *data, int size, int priority, int hostMessageId, int broadcast);
  std::unique_ptr<DlpEvent> NextEvent();
  void FreeEvent(std::unique_ptr<DlpEvent> event) { event.reset(); }

  // --- inputs ---
  void Tick();  // every 10 ms
  // Nothing for a tick to count or start: no link, no timer, no transmission on air,
  // nothing to hand out. Its ticks may then pass untold; SkipTicks(n) advances the
  // tick count and the poll's phase by n of them (timers armed since count from the
  // next Tick). wanted (null: none) is called, without the lock, once an input ends
  // that quiet, so that the ticks come again.
  bool TickQuiet() const;
  void SkipTicks(int n);
  void SetTickWanted(void (*wanted)());
  void OnRxByte(uint8_t byte);
  // The modem lost the received signal (its receiver is back to preamble
  // search): a frame or series in progress ends here. Without this notice a
  // frame cut short swallows the start of the next transmission.
  void OnRxLost();
  // The modem found a signal and is in sync on it: an answer may be arriving.
  void OnRxSync();
  // The last transmission handed out has been played.
  void OnTransmissionComplete();
  // The transmission handed out goes on air only now (the host waited for a
  // clear channel): the waits for the peer's answer count from here.
  void OnTransmissionStarted();
  // The modem synced on a signal whose preamble read this mode (0..13). It
  // becomes the heard mode (our answers go no faster than what the peer
  // sends) only once a frame of that transmission arrives whole: noise or a
  // fade read as a preamble names any mode, often a long interleave.
  void SetHeardMode(int mode);

  // A snapshot for status displays and tests.
  struct Status {
    int lsmState, dsmState, msmState;
    int controlMode;
    bool linkAvailable;
    bool transmitting;      // a transmission is on the modem
    int queuedTransmissions;
    int txSlotsInUse, rxSlotsInUse;
    int activeTimers;
    int controlRateMode, arqRateMode, broadcastRateMode, rxRateMode;
    int messageCounter;
    int parserState;
    int retries;
    float linkTimeoutSeconds;
    char remoteAddress[20];
    char ownAddress[20];
  };
  Status GetStatus() const;
  // Where the message being sent and the one being received stand.
  DlpProgress GetProgress() const;
  // Seconds left on the timer of an event, or -1 when it is not running.
  double TimerSeconds(int event) const;

  // Trace names; an unknown number prints as its decimal value.
  static std::string EventName(int event);
  static std::string LinkStateName(int state);
  static std::string DataStateName(int state);
  static std::string MessageStateName(int state);

 private:
  struct Out;

  // --- object (fs1052_dlp.cpp) ---
  void InitFields();
  void Flush();
  void Trace(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  void TraceText(std::string text);
  bool Tracing() const;
  void RxResetNotice();
  // The event posted (to add details), or null when none could be made.
  DlpEvent *PostEvent(int type, int priority, int messageId, const std::vector<uint8_t> *data);
  void StartTimer(double seconds, int event);
  void ArmTimer(double seconds, int event);  // a free slot, no trace line
  void PollIn(int ms);
  void KillTimer(int event);
  void StopAllTimers();
  bool TimerRunning(int event) const;
  void DispatchTimer(int event);
  void ReleaseSlot(DlpMessageSlot &slot);
  void ReleaseAllSlots();
  void FailAllMessages();
  void AbandonAll(int reason);
  void PostRxFailed(const DlpMessageSlot &slot, int reason);
  void PostRxStarted(DlpMessageSlot &slot);
  int FailReasonNow() const;
  static int HeldBytes(const DlpMessageSlot &s);
  // Notes how far the message got; true when it has got no further for the
  // series allowed (the series about to go, or the one just received, counted).
  bool Stalled(DlpMessageSlot &m, int allowed);
  void StallTo(DlpEvent &e, const DlpMessageSlot &s) const;
  void GiveUpSending();
  int SentBytes(const DlpMessageSlot &m) const;
  int SilentSeconds() const;
  int AwaitedSeconds() const;
  int64_t OwnAirMsSince(int64_t since) const;
  void Disconnect(int eventType);
  void DisconnectConfirm() { Disconnect(DLP_EVENT_DISCONNECT_CONFIRM); }
  void DisconnectIndication() { Disconnect(DLP_EVENT_DISCONNECT_INDICATION); }
  void HandOut(DlpTransmission t);
  void CheckTransmitter();
  void TransmissionDone();

  // --- parser and dumps (dlp_parser.cpp, dlp_dump.cpp) ---
  void ParseByte(uint8_t byte);
  void ParserReset();
  void ControlFrameDone(int type);
  void DataFrameDone();
  bool AddressIsForMe(const DlpControlFrame &f);
  void TraceControlFrame(const DlpControlFrame &f, bool transmitted);
  void TraceDataFrame(const DlpDataFrame &f, int length, bool transmitted);
  void ToMachines(int event, const DlpControlFrame *cf, const DlpDataFrame *df);

  // --- link state machine and transmission (dlp_link.cpp) ---
  void LinkStateMachine(int event, const DlpControlFrame *f);
  int TimeoutCode() const;
  void StampLinkState(int linkState);
  void PrepareCommon(int addressMode, int ackType, bool series, bool message, int type);
  void SetAckType(int ackType);
  void PrepareSeriesAnnouncement();
  void PrepareMessageAnnouncement();
  void PrepareHeraldAck();
  void PrepareHeraldPosition();
  void PrepareDataAck();
  void PrepareDataAckSeries();
  void PrepareDataAckMessage();
  void PrepareAckRequest();
  void PrepareDrop();
  void RepeatDataAck();
  void RepeatDataAckSeries();
  void RepeatDataAckMessage();
  void RepeatSaved(bool series, bool message, int type);
  int BuildControlFrame(uint8_t *out, const DlpControlFrame &f);
  void SendControlFrame();
  void SendDataSeries();
  void SendControlAndDataSeries();
  void AppendDataFrames(DlpTransmission &t);
  void FinishSend(DlpTransmission t);

  // --- rates and waits (dlp_data.cpp) ---
  void SelectRatesForMode();
  const DlpRateInfo &ControlRateNow() const;
  void StepDownOnRetry();
  double DataSeriesWait() const;
  double ResponseWait() const;
  double AnswerWait() const;
  double IdleWait() const;
  double DataSeriesWaitForPeer() const;
  double RetrySpread(double mostSeconds);
  int SeriesLimit(const DlpRateInfo &rate) const;

  // --- data state machine (dlp_data.cpp) ---
  void DataStateMachine(int event, const DlpControlFrame *cf, const DlpDataFrame *df);
  void DsmIdle(int event, const DlpControlFrame *cf, const DlpDataFrame *df);
  void DsmReceiving(int event, const DlpControlFrame *cf, const DlpDataFrame *df);
  void DsmNegotiating(int event, const DlpControlFrame *cf);
  void DsmSending(int event, const DlpControlFrame *cf);
  void ToNegotiating();
  int BuildSeries();
  void NumberSeries();
  void CompactFrameTable();
  void ClearFrameTable();
  void MarkSeriesSent();
  void MarkFrameReceived(int sequence);
  void ApplyAckBitmap(const uint8_t bitmap[32]);
  void MarkFrameAcked(int sequence);
  void ResetAckState();
  void ApplyRxControlFrame(const DlpControlFrame &f);
  bool AcceptMessageHeader(const DlpControlFrame &f);
  void OnPeerPosition(const DlpControlFrame &f);
  void OnDataAck(const DlpControlFrame &f);
  void ContinueSending();
  void StoreDataFrame(const DlpDataFrame &f);
  bool RxComplete() const;
  bool WasDelivered(int messageId, int sizeBits) const;

  // --- message state machine and slots (dlp_message.cpp) ---
  void MessageStateMachine(int event);
  DlpMessageSlot *HighestPriorityTx(bool arqOnly = false);
  bool TxPending() { return HighestPriorityTx() != nullptr; }
  void SelectTxMessage(bool arqOnly = false);
  bool PreemptForPriority();
  DlpMessageSlot *FindRxSlot(int id);
  DlpMessageSlot *FindTxSlot(int id);
  DlpMessageSlot *AllocRxSlot(int id, int sizeBits, int priority);
  void DeliverRxMessage();
  void ConfirmTxMessage();
  void RememberDelivered(int messageId, int sizeBits);

  // ===== state =====
  mutable std::mutex mu_;
  std::deque<Out> outbox_;
  bool draining_ = false;
  void (*tickWanted_)() = nullptr;
  bool TickQuietLocked() const;
  RxResetCallback rxResetCb_;
  TransmitCallback transmitCb_;
  TraceCallback traceCb_;
  ModemRateCallback modemRateCb_;
  EventCallback eventCb_;
  Clock clock_;
  Random random_;
  std::deque<std::unique_ptr<DlpEvent>> events_;

  int lsmState_ = 0, dsmState_ = 0, msmState_ = 0;
  int connectionId_ = 0;
  DlpOptions options_;
  int peerFlowControl_ = 0;
  int peerNegotiationMode_ = 0;
  float linkTimeoutSeconds_ = 60.0f;
  int controlMode_ = 0;
  int expectPeerSeries_ = 0;
  DlpMessageSlot *currentTx_ = nullptr;
  DlpMessageSlot *currentRx_ = nullptr;
  int flowControl_ = 0;
  int messageCounter_ = 0;
  DlpSeriesParams rxSeries_, lastRxSeries_, txSeries_, previousTxSeries_;
  DlpMessageHeader txHeader_, rxHeader_;
  uint8_t ackBitmap_[32] = {};
  int ackSeqToSend_ = 0;
  int expectedAckSeq_ = 0;
  bool savedAckValid_ = false;
  int retries_ = 0;
  char remoteAddress_[20] = {};
  int remoteAddressLength_ = 0;
  char ownAddress_[20] = {};
  int ownAddressLength_ = 0;
  std::unique_ptr<DlpDataFrame[]> dataFrames_;  // kDlpTableFrames entries
  DlpMessageSlot rxSlots_[kDlpSlots];
  DlpMessageSlot txSlots_[kDlpSlots];
  DlpControlFrame txControlFrame_, savedAckFrame_;
  DlpRateInfo controlRate_, arqRate_, broadcastRate_, rxRate_;
  DlpTimerSlot timers_[kDlpTimers];
  uint64_t tickCount_ = 0;
  bool linkAvailable_ = false;
  int ackedCount_ = 0;
  int pollMs_ = 0;
  // When the peer was last heard on this exchange (-1: not yet), when the
  // exchange began, and why the next failure is reported.
  int64_t lastHeardMs_ = -1;
  // The modem is in sync on a far signal, and since when an expired wait for
  // the peer's answer has been held for it (-1: not held).
  bool rxInSync_ = false;
  int64_t answerHeldSinceMs_ = -1;
  int64_t exchangeStartMs_ = 0;
  int failReason_ = DLP_FAIL_NONE;
  // The transfer is being given up (no progress): the failure runs its course
  // whatever the peer sends meanwhile.
  bool givingUp_ = false;
  // Modes that have carried at least half of a series on this link: a
  // series at any other starts short, so the rate finds its level quickly.
  uint32_t provenModes_ = 0;
  uint32_t grownModes_ = 0;  // modes whose full series went through whole
  // The highest rate allowed, one step above a rate whose short first series
  // came through whole: its own first series goes at the grown size, not
  // short. Good for that one series only; what it brings back decides.
  uint32_t vouchedModes_ = 0;
  int seriesMode_ = -1;  // mode of the last data series sent
  int seriesBytes_ = 0;  // message bytes in it
  double seriesAirSeconds_ = 0;
  int64_t seriesSentMs_ = 0;
  int64_t seriesOnAirMs_ = -1;  // when the series went on air (-1: not yet)
  // The mode of the last transmission a whole frame came in, and the mode
  // the signal now received synced in (-1: none, or not a frame of it yet).
  DlpRateInfo heardRate_;
  bool heardValid_ = false;
  int syncMode_ = -1;
  bool requestControlFrame_ = false, requestDataSeries_ = false, requestControlAndData_ = false;

  // Receive parser.
  int parserState_ = 0;
  int parserIndex_ = 0;
  uint32_t crc_ = 0;
  int framesRemaining_ = 0;
  int rxFrameBytes_ = 100;   // data bytes per frame of the series being parsed
  bool rxPreset4_ = false;
  bool rxInSeries_ = false;  // a data frame of this transmission has begun
  uint8_t rxRaw_[kDlpControlMaxBytes] = {};
  DlpControlFrame rxControlFrame_;
  std::unique_ptr<DlpDataFrame> rxDataFrame_;

  // Receiver memory of messages delivered on this link, so that a message
  // announced again (its acknowledgement lost, or a later broadcast pass)
  // is answered as held and never delivered twice.
  struct Delivered {
    int messageId;
    int sizeBits;
  };
  static constexpr int kDeliveredMemory = 32;
  Delivered delivered_[kDeliveredMemory] = {};
  int deliveredCount_ = 0;
  int deliveredNext_ = 0;
  // The series that completed a received message is still acknowledged.
  bool ackOwed_ = false;
  // When the series our last control frame invited ends at the latest: a
  // signal lost before then is a fade, and the peer is still on air.
  int64_t rxSeriesDueMs_ = 0;

  // Transmitter: one transmission on the modem at a time.
  bool txOnAir_ = false;
  bool txIsSeries_ = false;  // the transmission out is a data series
  int64_t txDeadlineMs_ = 0;
  int64_t txHandedOutMs_ = 0;
  // Our own time with a transmission out (queued, keying, on air) since the
  // peer was last heard: we held the channel then, the peer was not awaited.
  // A transmission counts no longer than its air time once on air, so an
  // end never reported does not hide the peer's silence.
  int64_t txBeganMs_ = 0;
  int64_t txAirMs_ = 0;
  int64_t ownAirMs_ = 0;
  int64_t ownAirSinceMs_ = -1;  // the time of last hearing ownAirMs_ counts from
  std::deque<DlpTransmission> txQueue_;
  int txLimit_[kDlpModemModes];

};

// The station's one data link.
extern FS1052Dlp g_fs1052Dlp;
