// What the call, clear and message dialogs ask of the station, as one table
// of the engine operations they use. The dialogs call nothing else in the
// engine, so that a test can put a recorder in the station's place and see
// every request with its arguments.
#pragma once

struct FrameSection;
struct PayloadRequest;

struct DialogEngine {
  // Terminator of the next frame the engine builds.
  void (*setTerminatorThisIs)();
  void (*setTerminatorThisWas)();
  // Radio control sends the transmit frequency before each key-down from
  // now on (an operator placed an individual call).
  void (*markOperatorCall)();
  int (*placeCall)(char **list, int count, const char *amdText);
  int (*clearLink)(char **list, int count, const char *amdText);
  void (*globalAllcall)(int channel, const char *amdText);
  void (*globalAnycall)(int channel, const char *amdText);
  void (*selectiveAllcall)(int channel, const char *character, const char *amdText);
  void (*selectiveAnycall)(int channel, const char *characters, const char *amdText);
  int (*attachMessage)(const char *text, int (*queue)(FrameSection *));
  // The queue function Individual Clear hands to attachMessage.
  int (*queueCallSection)(FrameSection *section);
  void (*setTransactionCode)(int code);
  void (*setInlinkFlag)(int on);
  void (*setAckRequestFlag)(int on);
  int (*callAddress)(const char *address, const char *amdText);
  int (*linkedCallAddress)(const char *address, const char *amdText);
  void (*setDataAddress)(const char *address);
  int (*sendText)(PayloadRequest *request);
  void (*setClearAfterMessage)(int on);
  void (*setAqcTextMode)(int on);
  void (*listCall)(const char *const *addresses, int count, const char *codes, int length, int ackRequested);
  // 1 while the link state machine is in one of the scan states.
  int (*isNotInCall)();
};

// The station's operations.
const DialogEngine &DialogEngine_Station();
// What the dialogs use now: the station's, or the test's replacement.
const DialogEngine &DialogEngine_Get();
// Test seam: the table the dialogs use (null: the station's again). The
// table must outlive its use.
void DialogEngine_SetForTest(const DialogEngine *engine);
