// The serial polling step and the reply routing: radio replies to the reply
// script of the configured type (the Kenwood identification and the MICOM
// identity lines are its families'), GPS bytes and CAT emulation frames.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/display/display.h"
#include "core/tod.h"
#include "platform/sleep.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

constexpr int kAccumulator = 256;

// One byte stream cut into frames at either of two terminators.
struct Accumulator {
  uint8_t bytes[kAccumulator + 1] = {0};
  int fill = 0;
};

Accumulator g_radioAcc;
Accumulator g_emuAcc;

// What the emulation takes from its program: a radio on a 19200-baud line
// gets at most some 20 bytes in 10 ms, three CI-V frames or six short
// Kenwood queries. The emulation takes frames at up to eight per 10 ms, and
// lets a program run ahead of that by a burst of up to 64 frames: a client
// that waits for each answer never comes near it, also when the worker was
// held up and finds a client's retries waiting all at once. Frames past it are
// read and dropped, as a radio drops what it cannot take: a program that
// floods the port cannot keep the worker from everything else. One line per
// burst says so; a burst ends with a tick that dropped nothing.
constexpr int kEmuFramesPerTick = 8;
constexpr int kEmuTickMs = 10;
constexpr int kEmuBurstFrames = 64;
// Read from the emulation port in one step at most (the rest waits for the
// next step, after the worker's other work).
constexpr int kEmuBytesPerStep = 4096;

// A token bucket: kEmuFramesPerTick tokens a tick, at most kEmuBurstFrames.
struct EmuBudget {
  int64_t tick = -1;
  int tokens = kEmuBurstFrames;
  int64_t lastDropTick = -2;
  long dropped = 0;
};
EmuBudget g_emuBudget;
int64_t (*g_emuClock)() = nullptr;

// True when the frame may be handled now; else it is counted as dropped.
bool EmuFrameTaken() {
  EmuBudget& b = g_emuBudget;
  const int64_t tick = (g_emuClock ? g_emuClock() : Platform_MonotonicMs()) / kEmuTickMs;
  if (b.tick >= 0 && tick > b.tick) {
    const int64_t refill = (tick - b.tick) * kEmuFramesPerTick;
    b.tokens = refill >= kEmuBurstFrames - b.tokens ? kEmuBurstFrames : b.tokens + static_cast<int>(refill);
  }
  b.tick = tick;
  if (b.tokens > 0) {
    --b.tokens;
    return true;
  }
  if (tick - b.lastDropTick > 1) Display_Print("ERROR CAT Emulation Input Flooded, frames dropped\n");
  b.lastDropTick = tick;
  ++b.dropped;
  return false;
}
std::atomic<uint8_t> g_termA{0}, g_termB{0};
std::atomic<uint8_t> g_emuTermA{0xFD}, g_emuTermB{';'};

// Feeds bytes; calls onFrame(bytes, length) for each complete frame.
template <class F>
void Gather(Accumulator& acc, const uint8_t* in, int n, uint8_t ta, uint8_t tb, F onFrame) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = in[i];
    acc.bytes[acc.fill++] = b;
    if (b == ta || b == tb) {
      int len = acc.fill;
      acc.bytes[len] = 0;
      acc.fill = 0;
      onFrame(acc.bytes, len);
    } else if (acc.fill >= kAccumulator) {
      acc.fill = 0;  // 256 bytes without a terminator are dropped
    }
  }
}

// Reads what waits on a port, in pieces (at most `most` bytes).
template <class F>
void ReadAll(SerialPort& port, F onBytes, int most = INT32_MAX) {
  if (!port.IsOpen()) return;
  int waiting = port.InBufferCount();
  if (waiting > most) waiting = most;
  if (waiting <= 0) return;
  uint8_t buf[512];
  while (waiting > 0) {
    int n = port.Read(buf, sizeof buf);
    if (n <= 0) return;  // an error ends this port's part of the step
    onBytes(buf, n);
    waiting -= n;
  }
}

}  // namespace

void Radio_SetReplyTerminators(uint8_t a, uint8_t b) {
  g_termA = a;
  g_termB = b;
}

void Radio_GetReplyTerminators(uint8_t* a, uint8_t* b) {
  if (a) *a = g_termA;
  if (b) *b = g_termB;
}

void CatEmu_SetTerminators(uint8_t a, uint8_t b) {
  g_emuTermA = a;
  g_emuTermB = b;
}

void Radio_OnReply(const uint8_t* bytes, int len) {
  if (!bytes || len <= 0) return;
  RadioLockScope lock;
  const RadioModel& model = Radio_Model(Db_GetConfig()->radioType);
  StepContext ctx;
  ctx.model = &model;
  ctx.reply = bytes;
  ctx.replyLength = len;
  // A type without a reply operation only traces the reply.
  RadioSteps_Run(model.reply, ctx);
}

void Serial_PollPorts() {
  ReadAll(CatPort, [](const uint8_t* b, int n) {
    Gather(g_radioAcc, b, n, g_termA, g_termB, [](const uint8_t* f, int len) {
      Radio_OnReply(f, len);
      Display_TraceSerialRx(f, len);
    });
  });
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->gpsPortEnabled == 1) {
    const RadioHooks& hooks = Radio_GetHooks();
    ReadAll(GpsPort, [](const uint8_t* b, int n) {
      if (void (*bytes)(const uint8_t*, int) = Radio_GetHooks().gpsBytes) bytes(b, n);
    });
    if (hooks.gpsTakeFix != nullptr && hooks.gpsTakeFix() == 1) Tod_SetFromGps();
  }
  if (cfg->emulationPortChanged == 1) {
    ReadAll(EmulationPort, [](const uint8_t* b, int n) {
      Gather(g_emuAcc, b, n, g_emuTermA, g_emuTermB, [](const uint8_t* f, int len) {
        if (!EmuFrameTaken()) return;
        // The bus gives the client its own CI-V frame back before the answer.
        if (CatEmu_CivEcho() && len >= 2 && f[0] == 0xFE && f[1] == 0xFE && f[len - 1] == 0xFD) CatEmu_Answer(f, len);
        CatEmu_OnCommand(f, len);
        if (f[len - 1] == 0xFD)
          Display_TraceEmulationRx(f, len);
        else
          Display_TraceEmulationRxText(reinterpret_cast<const char*>(f), len);
      });
    }, kEmuBytesPerStep);
  }
}

int Serial_PollFds(int* fds, int max) {
  int n = 0;
  auto add = [&](const SerialPort& port) {
    if (n < max && port.IsOpen() && port.Fd() >= 0) fds[n++] = port.Fd();
  };
  add(CatPort);
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->gpsPortEnabled == 1) add(GpsPort);
  if (cfg->emulationPortChanged == 1) add(EmulationPort);
  add(AtuPort);
  return n;
}

long SerialPoll_EmulationFramesDropped() { return g_emuBudget.dropped; }

void SerialPoll_SetClockForTest(int64_t (*nowMs)()) { g_emuClock = nowMs; }

void SerialPoll_Reset() {
  g_radioAcc = Accumulator();
  g_emuAcc = Accumulator();
  g_emuBudget = EmuBudget();
  g_termA = 0;
  g_termB = 0;
  g_emuTermA = 0xFD;
  g_emuTermB = ';';
}
