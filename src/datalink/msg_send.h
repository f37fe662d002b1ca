// Queued message delivery: messages handed in without a link wait in up to
// 100 slots, in order of arrival. The first message into an empty queue calls
// its station; once linked each message for that station goes to the FS-1052
// data link as a broadcast message, one after the other as each is
// confirmed; then the link is cleared and the next station is called. A
// failed call or message fails every queued message for that station.
// MsgSend_Init, MsgSend_QueueMessage and MsgSend_OnEvent are declared in
// datalink/payload.h, where the engine finds them.
#pragma once
#include "datalink/payload.h"

constexpr int MSGSEND_SLOTS = 100;

enum MsgSendState {
  MSGSEND_IDLE = 0,
  MSGSEND_CALLING = 1,
  MSGSEND_LINKED = 2,
  MSGSEND_CLEARING = 3,
};

// The ALE engine and the data link as delivery sees them. The station
// installs them at start-up (station/wiring.cpp); `submit` defaults to
// DlpHost_SubmitMessage. A missing call or clear does nothing.
struct MsgSendHooks {
  void (*setTerminatorThisIs)() = nullptr;
  int (*callAddress)(const char *address, const char *amdText) = nullptr;
  int (*clearAddress)(const char *address, const char *amdText) = nullptr;
  int (*submit)(const PayloadRequest *request) = nullptr;  // < 0: refused
};
void MsgSend_SetHooks(const MsgSendHooks &hooks);

// The result of each message that failed (code MSGSEND_EV_FAILED and its
// message id); the station registers none.
void MsgSend_SetCallback(void (*callback)(int code, int messageId));
void MsgSend_Notify(int code, int messageId);

int MsgSend_GetState();    // MsgSendState
int MsgSend_QueuedCount();  // messages waiting, the one on the link included
