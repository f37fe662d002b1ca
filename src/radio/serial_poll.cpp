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

// What the emulation takes from its program. A program that waits for each
// answer has one query unanswered at a time, at whatever pace it goes; frames
// found waiting together were sent without waiting for answers. Of those the
// emulation takes up to kEmuFramesInFlight (room for a client's retries that
// piled up while the worker was held up) and reads and drops the rest, as a
// radio drops what it cannot take: a program that floods the port cannot keep
// the worker from everything else. One line says so per flood (a flood ends
// with a second without a drop).
constexpr int kEmuFramesInFlight = 64;
constexpr int kEmuFloodLineGapMs = 1000;
// Read from the emulation port in one step at most (the rest waits for the
// next step, after the worker's other work).
constexpr int kEmuBytesPerStep = 4096;

struct EmuGuard {
  int waiting = 0;  // frames found in this step's read
  int64_t lastDropMs = INT64_MIN / 2;
  long dropped = 0;
};
EmuGuard g_emuGuard;
int64_t (*g_emuClock)() = nullptr;

// True when the frame may be handled now; else it is counted as dropped.
bool EmuFrameTaken() {
  EmuGuard& g = g_emuGuard;
  if (++g.waiting <= kEmuFramesInFlight) return true;
  const int64_t now = g_emuClock ? g_emuClock() : Platform_MonotonicMs();
  if (now - g.lastDropMs >= kEmuFloodLineGapMs) Display_Print("ERROR CAT Emulation Input Flooded, frames dropped\n");
  g.lastDropMs = now;
  ++g.dropped;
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
    g_emuGuard.waiting = 0;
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

long SerialPoll_EmulationFramesDropped() { return g_emuGuard.dropped; }

void SerialPoll_SetClockForTest(int64_t (*nowMs)()) { g_emuClock = nowMs; }

void SerialPoll_Reset() {
  g_radioAcc = Accumulator();
  g_emuAcc = Accumulator();
  g_emuGuard = EmuGuard();
  g_termA = 0;
  g_termB = 0;
  g_emuTermA = 0xFD;
  g_emuTermB = ';';
}
