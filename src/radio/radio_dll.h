// The Radio DLL: a user-supplied shared object that does one radio's
// protocol. It exports "EntryPoint"; the station hands it the send and
// result functions and passes it tune, PTT, reply and close operations,
// while the port, the paced queue and the polling stay the station's.
#pragma once

#include <cstdint>

enum RadioDllOp : int {
  RADIODLL_SET_CHANNEL = 0,          // const ChannelRecord*
  RADIODLL_PTT_ON = 1,               // null
  RADIODLL_PTT_OFF = 2,              // null
  RADIODLL_GET_SETTINGS = 3,         // char[40], zeroed; the module writes "19200,N,8,1"
  RADIODLL_GET_TERMINATOR = 4,       // int*: the byte ending each reply
  RADIODLL_SET_SEND_FUNCTION = 5,    // RadioDllSendFunction
  RADIODLL_SET_RESULT_CALLBACK = 6,  // RadioDllResultCallback
  RADIODLL_ON_REPLY = 7,             // one reply, zero-terminated
  RADIODLL_INIT = 8,                 // null
  RADIODLL_CLOSE = 9,                // null
  RADIODLL_START = 10,               // null
};

constexpr int RADIODLL_SETTINGS_SIZE = 40;

using RadioDllEntryPoint = int (*)(int op, void* argument);
// Queues bytes on the radio CAT queue (at most 49 per call).
using RadioDllSendFunction = void (*)(const uint8_t* bytes, int count);
// 1 releases the command in flight as acknowledged, other values as rejected.
using RadioDllResultCallback = void (*)(int result);

// Loads the module and looks up "EntryPoint"; 1 when found. An absolute
// path is used as given; any other name is looked for in the program's
// folder only. On failure the warning box "Unable to load Radio DLL " is
// shown and the entry point is null.
int RadioDll_Load(const char* path);
void RadioDll_Call(int op, void* argument);
void RadioDll_OnReplyResult(int result);

// The file a configured name stands for ("" when it cannot be one).
// Exposed for tests.
bool RadioDll_ResolvePath(const char* configured, char* out, int size);
void RadioDll_ResetForTest();
