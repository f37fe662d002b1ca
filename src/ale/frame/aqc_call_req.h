// AQC-ALE announcements (transaction code, inlink, ack request, command
// count) carried in the THRU pair's DEs, and the operator and control
// requests that send AQC-ALE orderwire traffic.
#pragma once
#include <cstdint>

enum AqcTransactionCode : int {
    AQC_TC_RESERVED_0 = 0,
    AQC_TC_M141_SECTION = 1,
    AQC_TC_ACK_LAST = 2,
    AQC_TC_NAK_LAST = 3,
    AQC_TC_DIRECTED_TERMINATE = 4,
    AQC_TC_OPERATOR_ACK_NAK = 5,
    AQC_TC_CONTROL_MESSAGE = 6,
    AQC_TC_RESERVED_7 = 7,
};
constexpr int AQC_TC_INLINK_FLAG = 8;
constexpr int AQC_DE_ACK_THIS_FLAG = 8;

// Trace text of a transaction code ("RESERVED 0" ... "RESERVED 7").
const char *Aqc_TransactionCodeText(int code);

constexpr int AQC_MAX_COMMAND_TARGETS = 17;

struct AqcChannelCommand {
    const char *addresses[AQC_MAX_COMMAND_TARGETS] = {};
    int count = 0;
    int ackRequested = 0;
    int channel = 0;  // 0..255
    int rxMode = 1;   // 1 USB, 0 LSB
    int txMode = 1;
    unsigned rxFrequencyHz = 0;
    unsigned txFrequencyHz = 0;
};

struct AqcSlotCommand {
    const char *addresses[AQC_MAX_COMMAND_TARGETS] = {};
    int count = 0;
    int ackRequested = 0;
    int slot = 0;   // 0..31
    int width = 0;  // 11 bits
};

void CallReq_SetTransactionCode(int code);
void CallReq_SetInlinkFlag(int on);
void CallReq_SetAckRequestFlag(int on);
void CallReq_SetCommandCount(int n);
int CallReq_GetTransactionCode();
int CallReq_GetInlinkFlag();
int CallReq_GetAckRequestFlag();
int CallReq_GetCommandCount();
int Aqc_GetThruFirstDe();
int Aqc_GetThruSecondDe();

void CallReq_SendNak();
void CallReq_SendAck();
int CallReq_SendRequest(const char *address);
int CallReq_TerminateAddress(const char *address);
void CallReq_TerminateOwn();
// `text` holds orderwire codes (one per byte), `length` of them.
void CallReq_ListCall(const char *const *addresses, int count, const char *text, int length, int ackRequested);
int CallReq_SendChannelCommand(const AqcChannelCommand &cmd);
int CallReq_SendSlotAssignment(const AqcSlotCommand &cmd);

// The command words themselves.
void CallReq_BuildChannelWords(const AqcChannelCommand &cmd, std::uint32_t words[3]);
std::uint32_t CallReq_BuildSlotWord(const AqcSlotCommand &cmd);

// A channel command that moves the link: the channel now is kept, the link
// state machine moves when the command has gone out, and the receiver
// returns (the move refused or the link over) or cancels it.
void Ale_SaveChannelForAqcMove();
void Ale_MoveToAqcChannel();
void Ale_ReturnFromAqcChannel();
void Ale_CancelAqcChannelMove();

// A test may watch the timers the requests start; null uses the soft timers.
void CallReq_SetTimerHookForTest(void (*startTimer)(int id, int ms));
