// Records and codes shared by the data link object, its frame coder, rate
// table and state machines. Plain data only: the behaviour is elsewhere.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datalink/fs1052/dlp_segments.h"

// Events of the three state machines; the trace prints them without "DLP_".
enum DlpEventCode {
  DLP_LINK_UP_REQUEST = 0,
  DLP_LINK_DROP_REQUEST = 1,
  DLP_LINK_SEND_CONTROL_FRAME = 2,
  DLP_LINK_SEND_DATA_SERIES = 3,
  DLP_LINK_SEND_CONTROL_AND_DATA_SERIES = 4,
  DLP_M_POLL = 5,
  DLP_M_TRAFFIC_REQUEST = 6,
  DLP_M_TRAFFIC_SENT = 7,
  DLP_M_TRAFFIC_RECEIVED = 8,
  DLP_M_TRAFFIC_FAILED = 9,
  DLP_M_NOW_RECEIVER = 10,
  DLP_M_NOW_TRANSMITTER = 11,
  DLP_M_NOW_PROSPECTIVE_TRANSMITTER = 12,
  DLP_D_DATA_SENT = 13,
  DLP_D_LINK_DOWN = 14,
  DLP_F_CONTROL_FRAME = 15,
  DLP_F_DATA_FRAME = 16,
  DLP_F_DATA_SERIES_COMPLETE = 17,
  DLP_F_FRAME_START = 18,
  DLP_F_FRAME_END = 19,
  DLP_F_CONTROL_CRC_FAIL = 20,
  DLP_F_TRANSMISSION_COMPLETE = 21,
  DLP_M_IDLE_TIMEOUT = 22,
  DLP_T_D_TIMEOUT = 23,
  DLP_T_L_TIMEOUT = 24,
  DLP_T_M_TIMEOUT = 25,
  DLP_D_TRAFFIC_REQUEST_TIMEOUT = 26,
  DLP_LINK_RESPONSE_TIMEOUT = 27,
  DLP_LINK_FAILED_TIMER = 28,
  DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT = 29,
  DLP_LINK_SEND_DATA_SERIES_TIMEOUT = 30,
  DLP_LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT = 31,
  DLP_SEND_DATA_ACK_FRAME_TIMER = 32,
};

enum DlpLinkState {
  DLP_LINK_IDLE_STATE = 0,
  DLP_LINK_CALLING_STATE = 1,
  DLP_LINK_CALL_ACKNOWLEDGE_STATE = 2,
  DLP_LINK_LINKED_UP_STATE = 3,
  DLP_LINK_LINKED_UP_AWAITING_DATA_ACK_STATE = 4,
};

enum DlpDataState {
  DLP_DATA_IDLE_STATE = 0,
  DLP_DATA_RECEIVING_STATE = 1,
  DLP_DATA_NEGOTIATING_STATE = 2,
  DLP_DATA_SENDING_STATE = 3,
  DLP_DATA_TESTING_STATE = 4,
};

enum DlpMessageState {
  DLP_MSG_IDLE_STATE = 0,
  DLP_MSG_WAIT_LINKUP_STATE = 1,
  DLP_MSG_RECEIVE_STATE = 2,
  DLP_MSG_TRANSMIT_STATE = 3,
  DLP_MSG_PROSPECTIVE_TX_STATE = 4,
};

// User events handed to the host.
enum DlpEventType {
  DLP_EVENT_CONNECT_CONFIRM = 0,
  DLP_EVENT_CONNECT_INDICATION = 1,
  DLP_EVENT_DISCONNECT_INDICATION = 2,
  DLP_EVENT_DISCONNECT_CONFIRM = 3,
  DLP_EVENT_DATA = 4,
  DLP_EVENT_MESSAGE_CONFIRM = 5,
  DLP_EVENT_MESSAGE_FAILED = 6,
  // A message from the peer has begun to arrive: its size, the peer's
  // message id and (when its first frame came) its first bytes.
  DLP_EVENT_RX_STARTED = 7,
  // A message from the peer was given up before it was whole.
  DLP_EVENT_RX_FAILED = 8,
  // A submitted message was released unsent when the link went down or all
  // activity was stopped (not a MESSAGE_FAILED: nothing is handed back).
  DLP_EVENT_TX_ABANDONED = 9,
};

// Why a message was given up (DLP_EVENT_MESSAGE_FAILED, DLP_EVENT_RX_FAILED).
enum DlpFailReason {
  DLP_FAIL_NONE = 0,
  DLP_FAIL_NO_ANSWER = 1,   // the retries ran out with nothing heard from the peer
  DLP_FAIL_RATE_FLOOR = 2,  // the retries ran out at the lowest rate allowed
  DLP_FAIL_LINK_LOST = 3,   // the ALE link went down
  DLP_FAIL_REFUSED = 4,     // the peer dropped the data link
  DLP_FAIL_KILLED = 5,      // the operator stopped all activity
  DLP_FAIL_NO_PROGRESS = 6, // the peer answered, but no more of the message got through series after series
};

// Control modes, link states, ACK types and address modes as they go on air.
enum DlpControlMode {
  DLP_VARIABLE_ARQ = 0,
  DLP_BROADCAST = 1,
  DLP_CIRCUIT = 2,
  DLP_FIXED_ARQ = 3,
};
enum DlpFrameLinkState {
  DLP_FRAME_CALLING = 0,
  DLP_FRAME_CALL_ACK = 1,
  DLP_FRAME_LINK_UP = 2,
  DLP_FRAME_DROPPING = 3,
};
enum DlpAckType {
  DLP_NULL_ACK = 0,
  DLP_DATA_ACK = 1,
  DLP_DATA_ACK_REQUEST = 2,
  DLP_HERALD_ACK = 3,
};
enum DlpAddressMode {
  DLP_ADDRESS_2_BYTE = 0,
  DLP_ADDRESS_18_BYTE = 1,
};

// Modes of the serial-tone modem by number (the modem's own numbering).
enum DlpModemMode {
  DLP_MODE_75NS = 0,
  DLP_MODE_75NL = 1,
  DLP_MODE_150S = 2,
  DLP_MODE_150L = 3,
  DLP_MODE_300S = 4,
  DLP_MODE_300L = 5,
  DLP_MODE_600S = 6,
  DLP_MODE_600L = 7,
  DLP_MODE_1200S = 8,
  DLP_MODE_1200L = 9,
  DLP_MODE_2400S = 10,
  DLP_MODE_2400L = 11,
  DLP_MODE_2400V = 12,
  DLP_MODE_4800S = 13,
};
constexpr int kDlpModemModes = 14;

constexpr int kDlpAddressMax = 18;         // characters of an address on air
constexpr int kDlpTableFrames = 255;       // data-frame table, also the 8-bit sequence
constexpr int kDlpFrameDataMax = 1023;     // 10-bit bytes-per-frame field
constexpr int kDlpMaxMessageBytes = 2097151;  // 21-bit byte offsets, 24-bit bit count
constexpr int kDlpMaxTransmission = 100000;   // transmit buffer of one series
constexpr int kDlpControlAloneMax = 1000;     // transmit buffer of a control frame
constexpr int kDlpSlots = 20;              // transmit and receive slots each
constexpr int kDlpTimers = 10;
constexpr int kDlpControlMaxBytes = 65;     // type 4 with its CRC
// The wait between a request and its transmission: none beyond the next tick.
// The host keys only once the channel has been quiet long enough after the end
// of the peer's signal as decoded, and the PTT delay comes before the first
// tone, so the peer's radio is back to receive before our preamble reaches it.
// A wait of its own on top (a second, a quarter, a tenth) delayed every
// exchange (a series' acknowledgement, the herald) for nothing.
constexpr double kDlpSendWaitSeconds = 0.0;
// Seconds a peer may take to begin a series after our control frame ended.
constexpr double kDlpSeriesStartAllowance = 2.0;
// Beyond the air time of a frame and its answer: the peer's one-second wait
// before it keys, the audio paths at both ends and a margin.
constexpr double kDlpTurnaroundMargin = 6.0;
// The longest an expired wait for an answer is held while the modem is in sync
// on a far signal (an answer sent slower than we expected, still arriving).
constexpr double kDlpHeardAnswerHoldSeconds = 20.0;
// How often a held wait looks again whether that signal has ended.
constexpr double kDlpHeardAnswerRecheckSeconds = 0.1;
// The first bytes of a message received that tell the host what it is.
constexpr int kDlpHeadBytes = 300;
// The least time an idle link is kept after the last message was confirmed.
constexpr double kDlpIdleSeconds = 30.0;
// An ARQ transfer is given up when this many series in a row brought no
// more of the message to the peer (the peer answering every one, so no wait
// for an answer ever ran out): a frame the channel or the far modem always
// cuts (data that looks like the end of message with its flush) would be
// sent for ever. The receiver gives up after a few more, should the sender
// not (the drop of a sender that gave up makes it say why first).
constexpr int kDlpStalledSeriesMax = 6;
constexpr int kDlpRxStalledSeriesMax = 9;
// Fewest frames of a first series at a rate: the rate steps up after a
// series only when more than four frames of it were acknowledged.
constexpr int kDlpProbeFrames = 5;
// When waiting traffic starts: after the link came up, and after a submit on
// an open link. The called station links on our acknowledgement once it has
// decoded it: some 50 ms after us on a clean channel, but on a weak one often
// a word (0.4 s) later, and only then does its serial-tone receiver listen. Our
// first preamble must find it listening: at 0.2 s it came too soon there and
// the first frame was lost (a retry some 11 s later).
constexpr int kDlpStartAfterLinkMs = 1000;
constexpr int kDlpStartOnSubmitMs = 200;

// The 11 configuration ints, in their stored order.
struct DlpOptions {
  int immediateMode = 0;
  int negotiateEverySeries = 1;
  int arqControlMode = 0;  // stored only
  int frameSize = 100;
  int retryCount = 10;
  int trace = 0;           // low byte of the sixth int
  int broadcastTransmissions = 1;
  int broadcastRate = 0;   // modem mode
  int arqDefaultRate = 6;  // modem mode
  int arqMinimumBps = 300;
  int arqMaximumBps = 1200;

  static DlpOptions FromInts(const int32_t v[11]);
  void ToInts(int32_t v[11]) const;
};

struct DlpSeriesParams {
  int relative = 0;
  int rateCode = 0;
  int longInterleave = 0;
  int bytesPerFrame = 0;
  int frameCount = 0;
  bool operator==(const DlpSeriesParams &) const = default;
};

struct DlpMessageHeader {
  int sizeBits = 0;
  int messageId = 0;
  int connectionId = 0;
  int priority = 0;
  int nextBytePosition = 0;
  int rxNextBytePosition = 0;
};

struct DlpMessageSlot {
  bool inUse = false;
  int broadcast = 0;
  int messageNumber = 0;
  int priority = 0;
  int userMessageId = 0;
  int sizeBits = 0;
  int sizeBytes = 0;
  int nextBytePosition = 0;
  std::vector<uint8_t> data;
  int donePosition = 0;
  DlpSegments pieces;  // held beyond donePosition (receive) or acknowledged (send)
  int progress = 0;
  bool started = false;  // receive: its start has been reported
  int broadcastLeft = 0;
  // Progress of an ARQ transfer: the most of it held at either end so far,
  // when that last grew, and the series since that brought nothing more.
  int heldMark = 0;
  int64_t progressMs = -1;
  int stalledSeries = 0;
};

struct DlpDataFrame {
  bool inUse = false;
  int relative = 0;
  int rateCode = 0;
  int longInterleave = 0;
  int reservedA = 0;
  int sequenceNumber = 0;
  int byteOffset = 0;
  int reservedB = 0;
  int length = 0;
  uint8_t data[1024] = {};
};

struct DlpControlFrame {
  bool pending = false;
  int type = 0;
  int version = 0;
  int controlMode = 0;
  int negotiationMode = 0;
  int addressMode = 0;
  int sourceLength = 0;
  char source[20] = {};
  int destinationLength = 0;
  char destination[20] = {};
  int linkState = 0;
  int timeoutCode = 0;
  int ackType = 0;
  uint8_t bitmap[32] = {};
  bool flowControl = false;
  int ackSeq = 0;
  int relative = 0;
  int rateCode = 0;
  int longInterleave = 0;
  int bytesPerFrame = 0;
  int framesInNextSeries = 0;
  int txMessageId = 0;
  int txConnectionId = 0;
  int txMessageSizeBits = 0;
  int txNextBytePosition = 0;
  int reservedA = 0;
  int txPriority = 0;
  int rxNextBytePosition = 0;
  int reservedB = 0;
  int userId = 0;
  uint32_t functionBitsA = 0;
  uint32_t functionBitsB = 0;
  bool hasSeries = false;
  bool hasMessage = false;
  bool hasUser = false;
};

struct DlpTimerSlot {
  bool active = false;
  int event = 0;
  int reloadMs = 0;
  int remainingMs = 0;
  uint64_t startedTick = 0;  // a timer started during a tick waits for the next
};

struct DlpRateInfo {
  int mode = DLP_MODE_600S;
  int maxFramesPerSeries = 64;
  int bitsPerBlock = 360;
  int rateCode = 3;
  int longInterleave = 0;
  float blockSeconds = 0.6f;
  char keyword[16] = "600S";
};

// A user event; the host owns it once taken off the queue.
struct DlpEvent {
  int type = 0;
  int priority = 0;
  int messageId = 0;
  std::vector<uint8_t> data;  // DATA, MESSAGE_FAILED; RX_STARTED: the first bytes
  int length = 0;
  char remoteText[20] = {};
  char ownText[20] = {};
  // Failures: a DlpFailReason, the seconds since the peer was last heard
  // (-1: never on this exchange), and the bytes held whole of the size.
  int reason = DLP_FAIL_NONE;
  int silentSeconds = -1;
  // How long and over how many series no more of the message got through
  // (-1, 0: it was still moving).
  int stalledSeconds = -1;
  int stalledSeries = 0;
  int doneBytes = 0;
  int sizeBytes = 0;
  // The transmit slot (0..19) of a submitted message's event, else -1.
  int slot = -1;
  // MESSAGE_CONFIRM: the modem mode of the last series (-1 when none went).
  int mode = -1;
};

// Where the current transfers stand (FS1052Dlp::GetProgress).
struct DlpProgress {
  struct Side {
    bool active = false;
    int messageId = 0;   // sending: the host's id; receiving: the peer's
    int slot = -1;       // sending: the transmit slot
    int doneBytes = 0;   // acknowledged by the peer, or held here
    // Sending: what the peer has been sent by now, the acknowledged bytes and
    // those of the series on air whose interleaver blocks have been played
    // (the receiver holds them unless they were lost). Receiving: doneBytes.
    int sentBytes = 0;
    int sizeBytes = 0;
    int mode = 0;        // modem mode of the data series
    int bitsPerSecond = 0;
    int bytesPerFrame = 0;
    double secondsLeft = 0;  // air time the rest takes at this rate, with turnarounds
    // Spent awaiting the peer since it was last heard on this exchange (our
    // own time on air not counted: the peer is silent by design then).
    int silentSeconds = 0;
    std::vector<uint8_t> head;  // receiving: its first bytes, once held
  };
  Side sending, receiving;
  char remoteText[20] = {};
};

// One transmission handed to the host: the modem mode keyword and the bytes.
struct DlpTransmission {
  std::string keyword;
  std::vector<uint8_t> bytes;
  bool dataSeries = false;  // a series of data frames (the progress counts its air time)
};
