// Example Radio DLL for a simple text-command radio: "F<hz>,<mode>\r" tunes,
// "T1\r"/"T0\r" key and unkey, "I\r" wakes it at set-up and "Q\r" lets it
// go at close-down. The radio answers "OK\r" or "ERR\r".
#include <cstdio>
#include <cstring>

#include "core/db/db_image.h"
#include "radio/radio_dll.h"

namespace {
RadioDllSendFunction g_send = nullptr;
RadioDllResultCallback g_result = nullptr;

void Send(const char* text) {
  if (g_send) g_send(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int EntryPoint(int op, void* argument) {
  switch (op) {
    case RADIODLL_SET_CHANNEL: {
      const auto* ch = static_cast<const ChannelRecord*>(argument);
      if (!ch) return 0;
      char cmd[32];
      snprintf(cmd, sizeof cmd, "F%d,%d\r", static_cast<int>(ch->rxFrequency), static_cast<int>(ch->rxMode));
      Send(cmd);
      return 1;
    }
    case RADIODLL_PTT_ON: Send("T1\r"); return 1;
    case RADIODLL_PTT_OFF: Send("T0\r"); return 1;
    case RADIODLL_GET_SETTINGS:
      if (argument) snprintf(static_cast<char*>(argument), RADIODLL_SETTINGS_SIZE, "%s", "19200,N,8,1");
      return 1;
    case RADIODLL_GET_TERMINATOR:
      if (argument) *static_cast<int*>(argument) = 0x0D;
      return 1;
    case RADIODLL_SET_SEND_FUNCTION: g_send = reinterpret_cast<RadioDllSendFunction>(argument); return 1;
    case RADIODLL_SET_RESULT_CALLBACK: g_result = reinterpret_cast<RadioDllResultCallback>(argument); return 1;
    case RADIODLL_ON_REPLY: {
      const char* reply = static_cast<const char*>(argument);
      if (reply && g_result) g_result(strncmp(reply, "OK", 2) == 0 ? 1 : 0);
      return 1;
    }
    case RADIODLL_INIT: Send("I\r"); return 1;
    case RADIODLL_CLOSE: Send("Q\r"); return 1;
    case RADIODLL_START: return 1;
    default: return 0;
  }
}
