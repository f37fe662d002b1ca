// The next frame's parts and the frame senders: each sender builds one frame
// word by word and hands the words to the transmitter.
#include "ale/frame/ale_frame.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/word_builder.h"
#include "ale/session/session.h"
#include "ale/word/ale_trace.h"
#include "ale/word/ale_word.h"
#include "ale/word/aqc_text.h"
#include "ale/word/aqc_word.h"
#include "core/db/db.h"
#include "core/safe_queue.h"
#include "datalink/dlp_host.h"

namespace {

// These numbers are also what AleFrame_QueuedCount takes. Q_COUNT sizes the queue array and bounds
// the loops over it, so it has to stay last.
enum { Q_OPERATOR, Q_CALL, Q_RESPONSE, Q_ACK, Q_LINKED, Q_COUNT };
// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  char to[kFrameToSlots][16];
  int toCount = 0;
  const char *toList[kFrameToSlots];  // the TO addresses as a list
  char from[16];
  char data[16];
  int terminator = kTerminatorThisIs;
  int pollLqa = 0;
  int noReplyExpected = 0;
  int terminateAfterSend = 0;
  std::string toText;
  SafeQueue *queues[Q_COUNT] = {};
  ~ModuleState();
};
// Looked up anew on each call, so the same function works on different parts when another engine
// is in charge.
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_FRAME); }

// src may be dest itself (a call sets the FROM address to the one it holds):
// copied through a buffer, as snprintf onto its own argument is undefined.
void Copy15(char *dest, const char *src) {
  char text[16];
  // A null source becomes an empty string, and longer text is cut to 15 characters.
  std::snprintf(text, sizeof text, "%s", src ? src : "");
  std::memcpy(dest, text, sizeof text);
}

// Creates the queue on first use, so sections can be queued before AleFrame_Init has run.
SafeQueue *Q(int i) {
  if (!S().queues[i]) S().queues[i] = Queue_Create(kSectionQueueSize);
  return S().queues[i];
}

// On 1 the queue holds the section; on 0 it was null or not accepted, and the caller still has to
// free it.
int Push(int i, FrameSection *s) {
  if (!s) return 0;
  return Queue_Push(Q(i), s) ? 1 : 0;
}

void FreeOwned(FrameSection *s) {
  // DTM and DBM messages stay with the data-message queue.
  if (s && s->type != SECTION_DTM && s->type != SECTION_DBM) delete s;
}

// An engine's frame queues go with it, and the sections they own.
ModuleState::~ModuleState() {
  // Walks the member array directly: Q() would go through the engine in charge, which may be a
  // different one, and would create queues that were not yet there.
  for (SafeQueue *q : queues) {
    if (!q) continue;
    while (auto *s = static_cast<FrameSection *>(Queue_Pop(q))) FreeOwned(s);
    Queue_Free(q);
  }
}

void ClearQueue(int i) {
  while (auto *s = static_cast<FrameSection *>(Queue_Pop(Q(i)))) FreeOwned(s);
}

// Refills the pointers for all slots, also those past toCount, so callers must pass the count
// along. The pointers lead into the live slots, not to copies.
const char *const *ToList() {
  const char **list = S().toList;
  for (int i = 0; i < kFrameToSlots; ++i) list[i] = S().to[i];
  return list;
}

// Converts every section of queue i, in order, into words appended to out;
// a DBM section sends itself, after the words collected before it.
void SendWordList(const std::vector<uint32_t> &words);

void BuildSections(int i, std::vector<uint32_t> &out) {
  uint32_t buf[512];
  while (auto *s = static_cast<FrameSection *>(Queue_Pop(Q(i)))) {
    // Stays 0 for sections that send themselves or append their own words, so the copy loop at the
    // end adds nothing for them.
    int n = 0;
    switch (s->type) {
      case SECTION_AMD: n = AleTx_BuildAmdWords(s->text.c_str(), buf); break;
      case SECTION_AQC_TEXT:
        n = AqcText_Encode(reinterpret_cast<const uint8_t *>(s->text.data()),
                           static_cast<int>(s->text.size()), buf, 512);
        break;
      case SECTION_LQA: n = AleTx_BuildLqaWord(s->value, s->address, buf); break;
      case SECTION_DTM_ARQ: n = Dtm_BuildArqResponse(s->value, buf); break;
      case SECTION_DBM_ARQ:
        // Sent at once: the words built so far go out first, in order.
        SendWordList(out);
        // Emptied because the caller sends what is left in out afterwards, and these words would
        // go out twice. With AMD, DBM and LQA queued, the AMD words go first, then the DBM, and
        // the LQA words are left for the caller.
        out.clear();
        Dbm_SendControl(s->value);
        break;
      case SECTION_DTM: n = AleTx_BuildDataMessage(s->message, buf); break;
      case SECTION_DBM:
        SendWordList(out);
        out.clear();
        Dbm_Send(s->message);
        break;
      case SECTION_TIME_EXCHANGE:
        // Not added to the frame's CRC here, unlike the control words below.
        for (uint32_t w : s->words) out.push_back(w);
        break;
      case SECTION_CONTROL_WORDS:
        // Counted in the frame's CRC: the control message's CRC word closes them.
        for (uint32_t w : s->words) {
          AleTx_CrcUpdate(w);
          out.push_back(w);
        }
        break;
      default: break;
    }
    for (int k = 0; k < n; ++k) out.push_back(buf[k]);
    FreeOwned(s);
  }
}

void SendWordList(const std::vector<uint32_t> &words) {
  for (uint32_t w : words) AleTx_SendWord(w);
}

void SendSections(int i) {
  std::vector<uint32_t> words;
  BuildSections(i, words);
  SendWordList(words);
}

void SendTerminatorWord() {
  if (S().terminator == kTerminatorThisWas)
    AleTx_SendTws(S().from);
  else
    AleTx_SendTis(S().from);
}

// Two separate questions: calls, soundings and reports go by the database setting, while linked,
// response and acknowledgement frames go by the current AQC mode.
bool AqcFrame() { return Ale_IsAqcMode() != 0; }
bool AqcCallFrame() { return Ale_Db().IsAqcEnabled() != 0; }

// The CRC has to start afresh before any section is built, since control words are added to it as
// they are converted.
void BeginFrame() {
  AleTx_CrcInit();
  Trace_TxStart();
}
void EndFrame() { Trace_TxEnd(); }

// The flag given to the LQA word follows the terminator: 1 when the frame ends with THIS WAS, 0
// with THIS IS. The word is built for the first TO address.
void SendLqaIfEnabled() {
  if (Ale_Db().IsLqaEnabled() != 1) return;
  uint32_t w[2];
  const int n = AleTx_BuildLqaWord(S().terminator == kTerminatorThisWas ? 1 : 0, S().to[0], w);
  for (int k = 0; k < n; ++k) AleTx_SendWord(w[k]);
}

void SendCallFrame(bool scanning) {
  BeginFrame();
  CallReq_SetInlinkFlag(1);
  AleTx_SendFillBlocks();
  // One AQC sender makes the whole frame from the first TO address and FROM, so the operator
  // sections are not taken from their queue on this path.
  if (AqcCallFrame()) {
    Ale_SetTransmitMode(1);
    AqcTx_SendScanningCall(S().to[0], S().from, Ale_Db().CountGroupChannels());
    EndFrame();
    return;
  }
  Ale_SetTransmitMode(0);
  if (scanning) {
    AleTx_SendScanningCallForGroup(S().toCount, ToList());
  } else {
    // The scanning-call length is the phase's length in words.
    const int len = Ale_Db().GetScanCallLength();
    // With a length of 0 the frame starts directly with the TO addresses.
    if (len > 0) AleTx_SendScanningCallWords(S().toCount, ToList(), len);
  }
  AleTx_SendToAddresses(S().toCount, ToList());
  SendLqaIfEnabled();
  SendSections(Q_OPERATOR);
  SendTerminatorWord();
  EndFrame();
}

void AqcLinked(bool terminate) {
  // The inlink address stands for no particular station, so the frame carries no TO address. The
  // count stays 0 after the frame until new addresses are set.
  if (std::strcmp(S().to[0], "?@?") == 0) S().toCount = 0;
  if (terminate) CallReq_SetTransactionCode(AQC_TC_DIRECTED_TERMINATE);
  // Counted before the queues are emptied below; afterwards both would give 0. Sections are
  // counted, not words: two call sections and one linked section make 3.
  CallReq_SetCommandCount(Queue_Count(Q(Q_CALL)) + Queue_Count(Q(Q_LINKED)));
  AqcTx_SendLinkedAddresses(ToList(), S().toCount, S().from, Aqc_GetThruFirstDe(), Aqc_GetThruSecondDe());
  std::vector<uint32_t> words;
  BuildSections(Q_CALL, words);
  BuildSections(Q_LINKED, words);
  SendWordList(words);
  // Queueing an AQC text selects this code, and the CRC word then closes the message. A terminate
  // has overwritten the code above, so its frame ends without this word.
  if (CallReq_GetTransactionCode() == AQC_TC_CONTROL_MESSAGE) AleTx_SendCrcWord();
}

void SendLinkedFrame(bool terminate) {
  BeginFrame();
  if (terminate) {
    // The terminator is kept after the frame, so later frames also end with THIS WAS until it is
    // set again.
    S().terminator = kTerminatorThisWas;
    CallReq_SetInlinkFlag(0);
    CallReq_SetAckRequestFlag(0);
  } else {
    CallReq_SetInlinkFlag(1);
  }
  if (AqcFrame()) {
    AqcLinked(terminate);
    EndFrame();
    return;
  }
  AleTx_SendToAddresses(S().toCount, ToList());
  SendSections(Q_CALL);
  SendSections(Q_LINKED);
  SendTerminatorWord();
  EndFrame();
}

// With tune the frame answers a call and starts with fill blocks; without it the frame is a
// response on an existing link and leaves them out.
void SendResponseFrame(bool tune) {
  BeginFrame();
  CallReq_SetInlinkFlag(1);
  if (AqcFrame()) {
    if (tune) {
      AleTx_SendFillBlocks();
      // An individual call is answered with the caller's address and our own, other kinds of call
      // with our own alone.
      if (Ale_GetReceivedCallKind() == CALL_INDIVIDUAL)
        AqcTx_SendCall(S().to[0], S().from);
      else
        AqcTx_SendThisIs(S().from);
    } else {
      CallReq_SetAckRequestFlag(0);
      if (std::strcmp(S().to[0], "?@?") == 0) S().toCount = 0;
      // Taken before SendSections empties the queue, as in AqcLinked.
      CallReq_SetCommandCount(Queue_Count(Q(Q_RESPONSE)));
      AqcTx_SendLinkedAddresses(ToList(), S().toCount, S().from, Aqc_GetThruFirstDe(), Aqc_GetThruSecondDe());
      SendSections(Q_RESPONSE);
      if (CallReq_GetTransactionCode() == AQC_TC_CONTROL_MESSAGE) AleTx_SendCrcWord();
    }
    EndFrame();
    return;
  }
  if (tune) AleTx_SendFillBlocks();
  AleTx_SendToAddresses(S().toCount, ToList());
  if (S().pollLqa) {
    uint32_t w[2];
    const int n = AleTx_BuildLqaWord(1, S().to[0], w);
    for (int k = 0; k < n; ++k) AleTx_SendWord(w[k]);
    // The request holds for one response, so it is cleared once the LQA word is out.
    S().pollLqa = 0;
  }
  SendSections(Q_RESPONSE);
  SendTerminatorWord();
  EndFrame();
}

void SendAckFrame(bool linked) {
  BeginFrame();
  CallReq_SetInlinkFlag(1);
  if (AqcFrame()) {
    // On a link the linked address form is used. Otherwise the acknowledgement of an individual
    // call carries an empty list and FROM, and that of another call lists the TO addresses.
    if (linked)
      AqcTx_SendLinkedAddresses(ToList(), S().toCount, S().from, Aqc_GetThruFirstDe(), Aqc_GetThruSecondDe());
    else if (Ale_GetOperatorCallType() == CALL_INDIVIDUAL)
      AqcTx_SendAckList(nullptr, 0, S().from);
    else
      AqcTx_SendAckList(ToList(), S().toCount, S().from);
    // An AQC-ALE acknowledgement is address pairs alone: the message of the call
    // (an AMD typed with it) goes in the first frame on the link instead.
    if (!linked)
      while (auto *sec = static_cast<FrameSection *>(Queue_Pop(Q(Q_ACK))))
        if (!Push(Q_CALL, sec)) FreeOwned(sec);
    EndFrame();
    return;
  }
  AleTx_SendToAddresses(S().toCount, ToList());
  SendSections(Q_ACK);
  SendTerminatorWord();
  EndFrame();
}

}  // namespace

// Creates the queues ahead of use but does not empty them; sections already queued stay, and so
// does the FROM address.
void AleFrame_Init() {
  S().toCount = 0;
  for (int i = 0; i < Q_COUNT; ++i) Q(i);
  S().terminator = kTerminatorThisIs;
}

void AleFrame_SetToAddress(const char *address) {
  Copy15(S().to[0], address);
  S().toCount = 1;
}

// A bad count or a null list leaves the earlier addresses in place. A count of 0 is accepted and
// leaves the frame without TO addresses.
void AleFrame_SetToAddresses(const char *const *addresses, int count) {
  if (!addresses || count < 0 || count > kFrameMaxTo) return;
  char copy[kFrameMaxTo][16];
  for (int i = 0; i < count; ++i) Copy15(copy[i], addresses[i]);  // the list may alias ours
  // Written only after all sources have been read. If the list named our own slots 1 and 0 in that
  // order, a single pass would leave both slots with the old slot 1.
  for (int i = 0; i < count; ++i) std::memcpy(S().to[i], copy[i], 16);
  S().toCount = count;
}

const char *AleFrame_GetToAddress() { return S().to[0]; }
const char *AleFrame_GetFirstToAddress() { return S().to[0]; }
int AleFrame_GetToCount() { return S().toCount; }
// A slot past the current count gives whatever was last stored there, so check AleFrame_GetToCount
// first.
const char *AleFrame_GetToAddressAt(int slot) {
  return (slot >= 0 && slot < kFrameToSlots) ? S().to[slot] : "";
}

// Puts a space after each address, the last one too: "ABC DEF ". The text lives in the module
// state and is rebuilt by the next call, so the pointer must not be kept.
const char *AleFrame_ToAddressText() {
  S().toText.clear();
  for (int i = 0; i < S().toCount; ++i) {
    S().toText += S().to[i];
    S().toText += ' ';
  }
  return S().toText.c_str();
}

void AleFrame_SetFromAddress(const char *address) {
  DlpHost_SetOwnAddress(address ? address : "");
  Copy15(S().from, address);
}

// Falls back to "NONAME" if the channel is missing or its self address is unused or empty. Unlike
// AleFrame_SetFromAddress, this does not pass the address to the DLP host.
void AleFrame_SetFromCurrentChannel() {
  const ChannelRecord *ch = Ale_Db().GetChannel(Ale_Db().GetCurrentChannel());
  const OwnAddressRecord *own = ch ? Ale_Db().GetOwnAddress(ch->selfAddress) : nullptr;
  Copy15(S().from, own && own->inUse && own->name[0] ? own->name : "NONAME");
}

const char *AleFrame_GetFromAddress() { return S().from; }
void AleFrame_SetDataAddress(const char *address) { Copy15(S().data, address); }
const char *AleFrame_GetDataAddress() { return S().data; }
void AleFrame_SetTerminatorThisIs() { S().terminator = kTerminatorThisIs; }
void AleFrame_SetTerminatorThisWas() { S().terminator = kTerminatorThisWas; }
int AleFrame_GetTerminator() { return S().terminator; }
void AleFrame_SetPollLqa(int on) { S().pollLqa = on ? 1 : 0; }
int AleFrame_IsPollLqa() { return S().pollLqa; }
void AleFrame_SetNoReplyExpected(int on) { S().noReplyExpected = on ? 1 : 0; }
int AleFrame_IsNoReplyExpected() { return S().noReplyExpected; }
void AleFrame_SetTerminateAfterSend(int on) { S().terminateAfterSend = on ? 1 : 0; }
int AleFrame_IsTerminateAfterSend() { return S().terminateAfterSend; }

// The queue decides which frame carries a section: operator sections go with a call, call and
// linked sections with a linked frame in that order, the others with the response or
// acknowledgement. On a return of 0 the section still belongs to the caller.
int AleFrame_QueueOperatorSection(FrameSection *s) { return Push(Q_OPERATOR, s); }
int AleFrame_QueueCallSection(FrameSection *s) { return Push(Q_CALL, s); }
int AleFrame_QueueResponseSection(FrameSection *s) { return Push(Q_RESPONSE, s); }
int AleFrame_QueueAckSection(FrameSection *s) { return Push(Q_ACK, s); }
int AleFrame_QueueLinkedSection(FrameSection *s) { return Push(Q_LINKED, s); }

FrameSection *AleFrame_NewAmdSection(const char *text) {
  auto *s = new FrameSection;
  s->type = SECTION_AMD;
  s->text = text ? text : "";
  return s;
}

// Null or empty text queues nothing, and a section the queue refuses is deleted here, so the
// caller has nothing to free.
void AleFrame_QueueAmdSection(const char *text) {
  if (!text || !*text) return;
  FrameSection *s = AleFrame_NewAmdSection(text);
  if (!AleFrame_QueueCallSection(s)) delete s;
}

void AleFrame_QueueAqcTextSection(const char *text) {
  if (!text || !*text) return;
  auto *s = new FrameSection;
  s->type = SECTION_AQC_TEXT;
  s->text = text;
  s->value = static_cast<int>(s->text.size());
  if (!AleFrame_QueueCallSection(s)) {
    delete s;
    return;
  }
  // Set after the section is safely queued; a refused text must not turn the next linked frame
  // into a control message.
  CallReq_SetTransactionCode(AQC_TC_CONTROL_MESSAGE);
}

// Copies the words, so the caller's array may go away afterwards. Null words give no section, even
// with a count of 0.
FrameSection *AleFrame_NewControlSection(const std::uint32_t *words, int count) {
  if (!words || count < 0) return nullptr;
  auto *s = new FrameSection;
  s->type = SECTION_CONTROL_WORDS;
  s->value = count;
  s->words.assign(words, words + count);
  return s;
}

void AleFrame_FreeSection(FrameSection *section) { FreeOwned(section); }

// Takes the section out without deleting it, so the caller becomes responsible for it. Returns how
// many entries were removed.
int AleFrame_RemoveSection(const FrameSection *section) {
  if (!section) return 0;
  int removed = 0;
  for (int i = 0; i < Q_COUNT; ++i) {
    SafeQueue *q = Q(i);
    Queue_Lock(q);
    const int n = Queue_Count(q);
    // One full turn of the queue: other sections are popped and pushed back, which keeps their
    // order. Removing B from A, B, C leaves A, C. The lock spans the turn so that the count taken
    // before it stays right.
    for (int k = 0; k < n; ++k) {
      void *s = Queue_Pop(q);
      if (s == section) ++removed;
      else Queue_Push(q, s);
    }
    Queue_Unlock(q);
  }
  return removed;
}

int AleFrame_HasCallSections() { return Queue_Count(Q(Q_CALL)) > 0 ? 1 : 0; }
int AleFrame_AnySectionQueued() {
  return (Queue_Count(Q(Q_OPERATOR)) + Queue_Count(Q(Q_CALL)) + Queue_Count(Q(Q_RESPONSE)) +
          Queue_Count(Q(Q_ACK))) > 0
             ? 1
             : 0;
}
// Sections are deleted, except DTM and DBM ones, which are just taken off their queue.
void AleFrame_ClearAllSections() {
  for (int i = 0; i < Q_COUNT; ++i) ClearQueue(i);
}
void AleFrame_DropResponseSections() { ClearQueue(Q_RESPONSE); }
int AleFrame_QueuedCount(int queue) {
  return (queue >= 0 && queue < Q_COUNT) ? Queue_Count(Q(queue)) : 0;
}

// The flag picks the variant of a shared sender: scanning for calls, tune for responses, linked
// for acknowledgements and terminate for linked frames.
void AleFrame_SendScanningCall() { SendCallFrame(true); }
void AleFrame_SendCall() { SendCallFrame(false); }
void AleFrame_SendResponse() { SendResponseFrame(true); }
void AleFrame_SendAck() { SendAckFrame(false); }
void AleFrame_SendLinked() { SendLinkedFrame(false); }
void AleFrame_SendLinkedResponse() { SendResponseFrame(false); }
void AleFrame_SendLinkedAck() { SendAckFrame(true); }
void AleFrame_SendTerminate() { SendLinkedFrame(true); }

void AleFrame_SendSoundThisWas() {
  BeginFrame();
  // Soundings and reports name the station by the current channel's self address. This overwrites
  // the stored FROM address, and later frames keep using it until it is set again.
  AleFrame_SetFromCurrentChannel();
  AleTx_SendFillBlocks();
  if (Ale_Db().IsAqcEnabled())
    AqcTx_SendThisWasSound(S().from);
  else
    AleTx_SendSoundTws(S().from);
  EndFrame();
}

void AleFrame_SendSoundThisIs() {
  BeginFrame();
  AleFrame_SetFromCurrentChannel();
  AleTx_SendFillBlocks();
  if (Ale_Db().IsAqcEnabled())
    AqcTx_SendThisIsSound(S().from);
  else
    AleTx_SendSoundTis(S().from);
  EndFrame();
}

void AleFrame_SendReport() {
  BeginFrame();
  AleFrame_SetFromCurrentChannel();
  AleTx_SendFillBlocks();
  if (!Ale_Db().IsAqcEnabled()) AleTx_SendReport(S().from);
  EndFrame();
}

void AleFrame_SendLinkedReport() {
  BeginFrame();
  AleFrame_SetFromCurrentChannel();
  // Addressed to the global allcall form, whatever TO addresses are stored. No fill blocks go
  // ahead of it, unlike AleFrame_SendReport.
  if (!Ale_Db().IsAqcEnabled()) AleTx_SendLinkedReport("@?@", S().from);
  EndFrame();
}
