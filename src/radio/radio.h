// Radio control: the operation dispatchers over the configured radio type,
// the tuning, PTT and muting rules, the set-up per type, the close-down,
// the reply routing and the serial polling step.
#pragma once

#include <cstdint>

struct ChannelRecord;

// What radio control calls above itself; station/wiring.cpp installs them at
// start-up. A null member does nothing (or reads 0).
struct RadioHooks {
  void (*restartTwa)() = nullptr;             // the link's activity timer (TWA) starts again
  int (*linkState)() = nullptr;               // the link state machine's state
  void (*linkAddresses)() = nullptr;          // mute released: the data link host takes the link's addresses
  void (*speakerLevel)(int level) = nullptr;  // the sound card's output level for a tuned channel
  // The GPS receiver on the GPS port: the report texts as the port opens, the
  // bytes read, and whether a new fix arrived (1) since the last question.
  void (*gpsOpened)(const char *comment, const char *object) = nullptr;
  void (*gpsBytes)(const uint8_t *bytes, int count) = nullptr;
  int (*gpsTakeFix)() = nullptr;
};
// Copies *hooks (null: none). Installed before the radio threads run.
void Radio_SetHooks(const RadioHooks *hooks);
const RadioHooks &Radio_GetHooks();
// Starts the link's TWA again (through the hook).
void Radio_RestartTwaTimer();

// ---- Tuning (dispatchers) ----
void Radio_TuneChannel(const ChannelRecord* record);
void Radio_SetFrequencyAndMode(const ChannelRecord* record);
void Radio_SetFrequency(int hz);  // CAT emulation pass-through
void Radio_SetMode(int mode);     // CAT emulation pass-through
void Radio_SetTxFrequency();
void Radio_ScanStart();
void Radio_ScanStop();
void Radio_TuneAntenna();
void Radio_OnChannelStored(const ChannelRecord* record);
void Radio_ScanStep();
void Radio_StepForward();
void Radio_StepBackward();
// The memory-channel option was switched (MMI): the types that keep a
// memory mode of their own are told.
void Radio_MemoryChannelsChanged();
// The CAT emulation's program switched data mode on (CI-V 1A sub 01, with
// the filter byte or without): the radio follows as its type does.
void Radio_EmulationDataModeOn(int subCommand, bool withFilter);

// ---- Keying ----
void Radio_PttOn();
void Radio_PttOff();
void Radio_VoicePttOn();
void Radio_VoicePttOff();
void Radio_TogglePtt();
int Radio_IsPttOn();
void Radio_LinePttOn();
void Radio_LinePttOff();
void Radio_LineMuteOn();
void Radio_LineMuteOff();
// The sound card's thread asks for keying (true) or unkeying (false); it
// never waits for the radio. The worker carries the asks out in order with
// Radio_ServePttAsks (true when it keyed or unkeyed something).
void Radio_AskPtt(bool on);
bool Radio_ServePttAsks();
void Radio_DropPttAsks();
// True when every ask so far has been carried out (or dropped): after an ask for
// keying, the radio has been keyed and the first tone may follow its PTT delay.
bool Radio_PttAsksDone();
// The same, waiting at most ms for the worker to carry the asks out (the sound card,
// about to write a transmission's first tone). In audio time it does not wait: a
// keying counts from the card's next block there.
bool Radio_AwaitPttAsks(int ms);

// ---- Volume and muting ----
void Radio_SetVolume(int level);
int Radio_LoadVolume();
void Radio_ApplyMute();
void Radio_ReleaseMute();
void Radio_MuteReceiver();
void Radio_UnmuteReceiver();
void Radio_ToggleMuting();
int Radio_IsMutingEnabled();

// ---- Set-up, close-down, timers ----
void Radio_Init();
void Radio_Setup();
void Radio_Close();
void Radio_OnTimer(int id);
void Radio_OnTxPollTimer();

// ---- Replies and polling ----
void Serial_PollPorts();
// The descriptors Serial_PollPorts and Atu_Poll read, for the worker to wait on
// (at most max); returns how many were written.
int Serial_PollFds(int* fds, int max);
// Frames from the CAT emulation's program dropped so far because they came
// faster than a radio takes them (see serial_poll.cpp).
long SerialPoll_EmulationFramesDropped();
// The milliseconds the emulation's per-tick budget counts in (null: the
// monotonic clock).
void SerialPoll_SetClockForTest(int64_t (*nowMs)());
void Radio_OnReply(const uint8_t* bytes, int length);
// The two bytes that end a radio reply (both 0 before any set-up).
void Radio_SetReplyTerminators(uint8_t a, uint8_t b);
void Radio_GetReplyTerminators(uint8_t* a, uint8_t* b);
void CatEmu_SetTerminators(uint8_t a, uint8_t b);

// ---- Operation state ----
int Radio_LastRxFrequency();
int Radio_LastMode();
int Radio_LastTxFrequency();
int Radio_CurrentVolume();
int Radio_IsReceiverUnmuted();
const ChannelRecord* Radio_LastTunedChannel();
ChannelRecord* Radio_ScratchChannel();
// Written by the CAT emulation when it relays a frequency.
void Radio_SetLastRxFrequency(int hz);

extern int KenwoodModelId;       // Kenwood model from the "ID" reply; MICOM identity flag
extern int individualCallPlaced;  // set by the Individual Call dialog, never cleared
extern int sgcPttRequest;         // 1 key, 2 unkey: the SGC-2000 action after its BREAK steps

// Everything back to start-up values (queue, state, terminators, ports closed).
void Radio_ResetForTest();
// Records every driver call, pause, line change and set-up step in order
// ("Civ_SetFrequency(14070000)", "2:Civ_SetMode(1)", "pause 200", "RTS on").
// Pauses are not slept while an observer is set. Null removes it.
void Radio_SetCallObserverForTest(void (*observer)(const char* entry));
