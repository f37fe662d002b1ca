/*
 * Turns operator and control requests into outgoing AQC-ALE traffic. A request sets up the shared
 * frame (addresses, reply flags, a queued section), records its transaction code and flags in the
 * module state, and starts a 100 ms timer; the timer's event begins the call, so no request
 * transmits directly. The two Aqc_GetThru functions pack the recorded state into DE values. The
 * last functions track a move to channel 0 in the session as step 0 (none), 1 (due) or 2 (made).
 */
#include "ale/frame/aqc_call_req.h"

#include <cstring>
#include <string>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/timing.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "radio/radio.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  int transactionCode = 0;
  int inlink = 0;
  int ackRequest = 0;
  // Kept as given; Aqc_GetThruFirstDe cuts it to three bits, so 8 would be announced as 0.
  int commandCount = 0;
  void (*startTimer)(int, int) = nullptr;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_AQC_CALL_REQ); }

// The hook replaces the soft timer rather than adding to it, so a start seen by a test raises no
// event here.
void StartTimer(int id, int ms) {
    if (S().startTimer) S().startTimer(id, ms);
    else Ale_Timers().Start(id, ms);
}

bool Empty(const char *a) { return !a || !a[0]; }

// The FROM address must be set before this runs, because the group reply time is worked out from
// it and the address list. A count of 0 or 1 takes the individual path.
void StartCall(const char *const *addresses, int count) {
    if (count < 2) {
        StartTimer(EV_INITIATE_INDIVIDUAL_CALL, 100);
        return;
    }
    AleTiming_SetGroupTwrn(addresses, count, AleFrame_GetFromAddress(), Ale_Db().IsLqaEnabled());
    StartTimer(EV_INITIATE_GROUP_CALL, 100);
}

// Exactly 1 means yes here; another nonzero value counts as no. The frame's no-reply flag is kept
// as the opposite of the request.
void SetAckRequested(int ackRequested) {
    S().ackRequest = ackRequested == 1 ? 1 : 0;
    AleFrame_SetNoReplyExpected(ackRequested == 1 ? 0 : 1);
}

// Steps shared by the control commands, split around the caller's own step
// (storing channel 0), which must follow a successful allocation.
FrameSection *PrepareControl(const char *const *addresses, int *count, const std::uint32_t *words, int n) {
    // The clamped count is written back so that the caller passes the same number to
    // FinishControl.
    if (*count < 0) *count = 0;
    if (*count > AQC_MAX_COMMAND_TARGETS) *count = AQC_MAX_COMMAND_TARGETS;
    AleFrame_SetToAddresses(addresses, *count);
    return AleFrame_NewControlSection(words, n);
}

int FinishControl(FrameSection *section, const char *const *addresses, int count, int ackRequested) {
    S().inlink = 1;
    S().transactionCode = AQC_TC_CONTROL_MESSAGE;
    SetAckRequested(ackRequested);
    AleFrame_QueueCallSection(section);
    StartCall(addresses, count);
    return 1;
}

// Leaves the TO address alone, so the text goes to whatever address the frame already holds.
void OperatorText(const char *text) {
    S().inlink = 1;
    S().ackRequest = 0;
    S().transactionCode = AQC_TC_OPERATOR_ACK_NAK;
    AleFrame_SetTerminateAfterSend(0);
    AleFrame_SetNoReplyExpected(1);
    AleFrame_QueueAmdSection(text);
    StartTimer(EV_INITIATE_INDIVIDUAL_CALL, 100);
}

}  // namespace

const char *Aqc_TransactionCodeText(int code) {
    static const char *const kText[8] = {
        "RESERVED 0",           "M141 SECTION",            "ACK LAST TRANSACTION", "NAK LAST TRANSACTION",
        "DIRECTED LINK TERMINATE", "OPERATOR ACK/NAK",     "AQC CONTROL MESSAGE",  "RESERVED 7",
    };
    // The mask keeps the index inside the table: code 9 reads entry 1.
    return kText[code & 7];
}

void CallReq_SetTransactionCode(int code) {
    S().transactionCode = code & 7;
    // Choosing this code drops an earlier ack request, so a caller that wants both must set the
    // flag after the code.
    if (S().transactionCode == AQC_TC_M141_SECTION) S().ackRequest = 0;
}
void CallReq_SetInlinkFlag(int on) { S().inlink = on ? 1 : 0; }
void CallReq_SetAckRequestFlag(int on) { S().ackRequest = on ? 1 : 0; }
void CallReq_SetCommandCount(int n) { S().commandCount = n; }
int CallReq_GetTransactionCode() { return S().transactionCode; }
int CallReq_GetInlinkFlag() { return S().inlink; }
int CallReq_GetAckRequestFlag() { return S().ackRequest; }
int CallReq_GetCommandCount() { return S().commandCount; }

// Bits 0-2 hold the count and bit 3 the ack request: three commands with an ack wanted give 3 | 8
// = 11. The receiver splits the value the same way.
int Aqc_GetThruFirstDe() { return (S().commandCount & 7) | (S().ackRequest ? AQC_DE_ACK_THIS_FLAG : 0); }
// Same layout with the inlink flag in bit 3: a control message in a link gives 6 | 8 = 14.
int Aqc_GetThruSecondDe() { return (S().transactionCode & 7) | (S().inlink ? AQC_TC_INLINK_FLAG : 0); }

void CallReq_SendNak() { OperatorText("NAK"); }
void CallReq_SendAck() {
    // The operator's confirmation answers the request: the NAK that would
    // answer it after 15 s goes with it.
    Ale_Timers().Stop(EV_TWACK_TIMER);
    OperatorText("ACK");
}

int CallReq_SendRequest(const char *address) {
    if (Empty(address)) return 0;
    AleFrame_SetToAddress(address);
    S().inlink = 1;
    S().ackRequest = 1;
    S().transactionCode = AQC_TC_OPERATOR_ACK_NAK;
    AleFrame_QueueAmdSection("REQ");
    AleFrame_SetNoReplyExpected(1);
    StartTimer(EV_INITIATE_INDIVIDUAL_CALL, 100);
    // Starts now, not when the frame has gone out, so the 25 s include the start delay and the
    // sending.
    StartTimer(EV_TWACK_RESP_TIMER, 25000);
    return 1;
}

int CallReq_TerminateAddress(const char *address) {
    if (Empty(address)) return 0;
    AleFrame_SetToAddress(address);
    S().inlink = 1;
    S().ackRequest = 0;
    S().transactionCode = AQC_TC_DIRECTED_TERMINATE;
    AleFrame_SetNoReplyExpected(1);
    StartTimer(EV_INITIATE_INDIVIDUAL_CALL, 100);
    return 1;
}

void CallReq_TerminateOwn() {
    S().inlink = 0;
    S().ackRequest = 0;
    AleFrame_SetToAddress("?@?");
    AleFrame_SetTerminateAfterSend(1);
    AleFrame_SetNoReplyExpected(0);
    S().transactionCode = AQC_TC_DIRECTED_TERMINATE;
    StartTimer(EV_INITIATE_CLEAR, 100);
}

void CallReq_ListCall(const char *const *addresses, int count, const char *text, int length, int ackRequested) {
    if (count < 0) count = 0;
    if (count > 15) count = 15;
    SetAckRequested(ackRequested);
    S().inlink = 1;
    AleFrame_SetToAddresses(addresses, count);
    // The text is copied by length, as it need not end in a zero. Null text or a length of 0 or
    // less still queues an empty section.
    std::string codes = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    AleFrame_QueueAqcTextSection(codes.c_str());
    S().transactionCode = AQC_TC_CONTROL_MESSAGE;
    AleFrame_SetTerminateAfterSend(0);
    Ale_SetAqcTextMode(0);
    StartCall(addresses, count);
}

// The mode bits are inverted: LSB sets the bit, USB leaves it clear. Channel 5 with USB receive
// and LSB transmit gives 0xC10510. Frequencies travel in units of 100 Hz, so 7102350 Hz is sent as
// 71023 and the last 50 Hz are dropped.
void CallReq_BuildChannelWords(const AqcChannelCommand &cmd, std::uint32_t words[3]) {
    words[0] = 0xC1u << 16 | static_cast<std::uint32_t>(cmd.channel & 0xFF) << 8 |
               (cmd.rxMode == 0 ? 1u : 0u) << 6 | (cmd.txMode == 0 ? 1u : 0u) << 4;
    words[1] = static_cast<std::uint32_t>(PREAMBLE_DATA) << 21 | ((cmd.rxFrequencyHz / 100) & 0x1FFFFF);
    words[2] = static_cast<std::uint32_t>(PREAMBLE_REP) << 21 | ((cmd.txFrequencyHz / 100) & 0x1FFFFF);
}

// Slot 3 with width 20 gives 0xC21814. The field holds 11 bits, but Ale_SetSlotWidth on the
// receiving side ignores widths of 512 and more.
std::uint32_t CallReq_BuildSlotWord(const AqcSlotCommand &cmd) {
    return 0xC2u << 16 | static_cast<std::uint32_t>(cmd.slot & 0x1F) << 11 |
           static_cast<std::uint32_t>(cmd.width & 0x7FF);
}

int CallReq_SendChannelCommand(const AqcChannelCommand &cmd) {
    std::uint32_t w[3];
    CallReq_BuildChannelWords(cmd, w);
    int count = cmd.count;
    FrameSection *section = PrepareControl(cmd.addresses, &count, w, 3);
    // Leaving before the channel 0 step means a failed allocation neither overwrites that channel
    // nor leaves a move due.
    if (!section) return 0;
    if (cmd.channel == 0) {
        // Channel 0 is stored here at once so the station can follow the
        // move; the link state machine makes the move itself.
        ChannelRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.number = 0;
        rec.rxFrequency = static_cast<std::int32_t>(cmd.rxFrequencyHz);
        rec.txFrequency = static_cast<std::int32_t>(cmd.txFrequencyHz);
        rec.rxMode = cmd.rxMode;
        rec.txMode = cmd.txMode;
        Ale_Db().StoreChannel(&rec);
        Ale_SaveChannelForAqcMove();
    }
    return FinishControl(section, cmd.addresses, count, cmd.ackRequested);
}

int CallReq_SendSlotAssignment(const AqcSlotCommand &cmd) {
    std::uint32_t w = CallReq_BuildSlotWord(cmd);
    int count = cmd.count;
    FrameSection *section = PrepareControl(cmd.addresses, &count, &w, 1);
    if (!section) return 0;
    return FinishControl(section, cmd.addresses, count, cmd.ackRequested);
}

void CallReq_SetTimerHookForTest(void (*startTimer)(int id, int ms)) { S().startTimer = startTimer; }

void Ale_SaveChannelForAqcMove() {
  Ale_Session().aqcSavedChannel = Ale_Db().GetCurrentChannel();
  Ale_Session().aqcChannelMoveStep = 1;
}
void Ale_MoveToAqcChannel() {
  // Acts on a saved, still pending move only, so a repeated call does not tune again.
  if (Ale_Session().aqcChannelMoveStep != 1) return;
  Radio_TuneChannel(Ale_Db().GetChannel(0));
  Ale_Session().aqcChannelMoveStep = 2;
}
void Ale_ReturnFromAqcChannel() {
  AleSession &s = Ale_Session();
  // Tunes back only if the move was made; at step 1 the radio never left, and clearing the step is
  // enough.
  if (s.aqcChannelMoveStep == 2) Radio_TuneChannel(Ale_Db().GetChannel(s.aqcSavedChannel));
  Ale_Session().aqcChannelMoveStep = 0;
}
// Drops a due move, or after a made one stays on the present channel, since a later return then
// finds step 0 and does not tune.
void Ale_CancelAqcChannelMove() { Ale_Session().aqcChannelMoveStep = 0; }
