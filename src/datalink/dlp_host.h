// The host side of the data link: wires the one FS-1052 data link to the
// serial-tone modem and to the ALE link. It feeds the link the modem's
// bytes, status and the 10 ms tick, plays what the link sends through one
// transmit worker (each transmission only once the channel is clear), shows
// the modem's state in the tuning bar, and reports the link's user events
// from its event thread: the start of every message received, the progress
// of every transfer (console lines and the status bar) and one outcome line
// for each message at each end. No protocol logic here.
#pragma once
#include <cstdint>

#include "datalink/fs1052/fs1052_dlp.h"  // the data link object g_fs1052Dlp

struct PayloadRequest;

// The serial-tone modem and the ALE engine as the host sees them. The
// station installs them at start-up (station/wiring.cpp); a null member does
// nothing (a transmission without `transmit` is refused).
struct DlpHostHooks {
  // Modem set-up, called by DlpHost_Init in this order.
  void (*setTxBlockSize)(int samples) = nullptr;
  void (*setRxByteCallback)(void (*callback)(int byte)) = nullptr;
  void (*setStatusCallback)(void (*callback)(int code, const void *arg)) = nullptr;
  void (*setTxMode)(int mode) = nullptr;
  void (*enableTx)() = nullptr;
  void (*enableRx)() = nullptr;
  // Modem use.
  void (*resetRx)() = nullptr;
  void (*setTxModeByName)(const char *keyword) = nullptr;
  // Plays one transmission and returns when it is played; false when the
  // modem refused it.
  bool (*transmit)(const uint8_t *bytes, int length) = nullptr;
  // The longest transmission the modem takes in a mode (0..13).
  int (*maxTransmitBytes)(int mode) = nullptr;
  const char *(*rxModeText)() = nullptr;
  const char *(*txModeText)() = nullptr;
  // The mode (0..13) of the 110A transmission being received.
  int (*rxMode)() = nullptr;
  // Something is on the channel or the station is not free to send 110A
  // (ALE words being received or sent, a 110A signal being received, the
  // link not idle): the worker waits before it keys.
  bool (*channelBusy)() = nullptr;
  // The ALE link: received 110A signal keeps the link from timing out, a
  // received message restarts the wait for traffic, and the link's first
  // TO address is the data link's remote station.
  void (*restartTwa)() = nullptr;
  void (*restartTwt)() = nullptr;
  const char *(*firstToAddress)() = nullptr;
  // Marks the data link as the source of received data, before a received
  // message is handed to the payload layer.
  void (*markDataSource)() = nullptr;
};
void DlpHost_SetHooks(const DlpHostHooks &hooks);

// Each opening of the sound card: modem set-up, the data link's callbacks
// and its series bound, a new event thread (the old one joined first), the
// stored options.
void DlpHost_Init();
// The sound card is closing: the event thread ends (joined).
void DlpHost_StopEventThread();
// The station stops: event thread and transmit worker end; what is waiting
// to be played is dropped. The worker finishes a transmission it has begun.
void DlpHost_Shutdown();

// Calls from the rest of the station.
void DlpHost_Tick();
// The tick's quiet test and the ticks it let pass (core/soft_timer.h): quiet while
// the data link has nothing to count and the channel is busy for it (no 110A receiver
// listening).
bool DlpHost_TickQuiet();
void DlpHost_TicksSkipped(int ticks);
void DlpHost_SetLinkAvailable();
void DlpHost_Stop();
void DlpHost_ResetAfterUnlink();
void DlpHost_Reset();
void DlpHost_SetOwnAddress(const char *address);
void DlpHost_SetRemoteAddress(const char *address);
void DlpHost_SetAddresses();
void DlpHost_Configure(const int32_t options[11]);
// Hands a payload to the data link: the slot taken, or -1 when refused.
int DlpHost_SubmitMessage(const PayloadRequest *request);

// Transmissions, played one after the other in the order queued: a copy of
// the bytes in the modem's current mode, and a change to the configured
// data rate that takes effect after what is queued before it.
void DlpHost_StartTransmitThread(const uint8_t *bytes, int length);
void DlpHost_SetModemRate();

// The sound card has played the end of a 110A transmission.
void DlpHost_OnTransmissionPlayed();

// The modem's callbacks.
void DlpHost_OnModemByte(int byte);
void DlpHost_OnModemStatus(int code, const void *arg);
void DlpHost_OnRxReset();

// Tests: the event thread's pause between two events (1000 ms), the longest
// wait for a clear channel (20 s), the quiet it must show (150 ms), the
// longest wait for the end of playing after the modem finished (3 s), and a
// wait until the transmit worker has played everything queued.
void DlpHost_SetEventPeriodForTest(int ms);
void DlpHost_SetChannelWaitsForTest(int clearMs, int quietMs, int playedMs);
// Tests: how often the progress is looked at (1000 ms) and when a line is
// due: not in the first 5000 ms of a transfer, not within 5000 ms of the
// last, and then at each tenth of the bytes or after 15000 ms.
void DlpHost_SetProgressTimesForTest(int periodMs, int firstAfterMs, int atMostMs, int everyMs);
bool DlpHost_WaitTransmitIdleForTest(int timeoutMs);
