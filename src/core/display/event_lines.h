// The catalogue of operator messages: one small function per event line,
// notice, MMI error text and warning box. Callers never format these texts
// themselves; each function fills the time and channel fields and prints
// with Display_Print (one call per line, so it lands at the top of the event
// text). Addresses and texts received off the air are printed escaped.
#pragma once
#include <cstdint>

#include "core/db/db.h"  // AmdStoreEntry, LqaEntry

// What the event lines read and hand on above the display; station/wiring.cpp
// installs them. Without them the linking-protection level shows as AL0 and
// received AMDs are not searched for position reports.
struct EventLineHooks {
  int (*lpLevel)() = nullptr;  // the linking-protection level of the frame heard
  void (*positionReport)(const char *text, const char *sender) = nullptr;
};
// Copies *hooks (null: none).
void Display_SetEventLineHooks(const EventLineHooks *hooks);

// Operation events.
void Display_EventFailed(const char *addresses);
// Progress of the station's own work: a call going out on the current
// channel ("[..][..][CALLING ][ADDRESS        ]"), scanning switched on or
// off, and a call that cannot go out because the sound card output did not
// open (why: the open's warning, with the device and the reason).
void Display_EventCalling(const char *addresses);
void Display_ScanningStarted();
void Display_ScanningStopped();
void Display_NoSoundCardForCall(const char *why);
void Display_EventUnknownAddress(const char *address);
void Display_EventLinked(const char *address);
void Display_EventAqcLinked(const char *address);
void Display_EventCleared(const char *address);
void Display_EventTimeOut(const char *address);
void Display_EventPolled(const char *address);
void Display_EventAmbushed(const char *address);
void Display_EventRespond(const char *address);
void Display_EventMsgSent(const char *address);
void Display_EventDbmFail();
void Display_EventDtmFail();
void Display_NoHandshake();
void Display_EventNak(const char *address);
void Display_EventAck(const char *address);
void Display_EventOperatorNak(const char *address);
void Display_EventOperatorAck(const char *address);
void Display_EventSendOperatorAck(const char *address);

// Received soundings (only while displaySoundings is on) and calls.
// ber is a BER code (shown with AleUtil_BerText), sn and noise are numbers.
void Display_SoundingTwsLine(const char *from, int ber, int sn);
void Display_SoundingTisLine(const char *from, int ber, int sn);
void Display_AqcSoundingTwsLine(const char *from, int ber, int sn, int noise);
void Display_AqcSoundingTisLine(const char *from, int ber, int sn, int noise);
// amdText null: the call carried no AMD.
void Display_CallTisLine(const char *to, const char *from, int ber, int sn, const char *amdText);
void Display_CallTwsLine(const char *to, const char *from, int ber, int sn, const char *amdText);

// Received AMD messages: event line and data line.
void Display_AmdReceived(const AmdStoreEntry *entry);
// An AQC-ALE AMD: text is the message as read (coded texts decoded by the
// receiver, see AqcText_AmdText).
void Display_AqcAmdReceived(const AmdStoreEntry *entry, const char *text, int crcState);

// Notices and MMI texts.
void Display_PrintDateTime();
void Display_NotInUse();
void Display_ChannelNotInUse();
// A channel not added because all 100 slots are in use.
void Display_ChannelTableFull(int rxFrequency, int rxMode);
// The MMI error lines end with their line end, so the next line starts on
// a line of its own; a reason, when given, follows the word.
void Display_SyntaxError(const char *token, const char *why = nullptr);
void Display_NotEnoughParameters();
void Display_AmbiguousCommand(const char *token);
void Display_UnknownOtherAddress(const char *name);
void Display_FileNotFound(const char *path);
void Display_UnknownOwnAddress(const char *name);
void Display_UnknownNetAddress(const char *name);
void Display_InvalidNetAddress(const char *name);
void Display_MyAddressNotSet();
void Display_MyAddress(const char *name);
// Prints the farewell, writes the console texts to the daily logs, waits one
// second and ends the process with exit code 0.
// status: the exit status of the process (not 0 after a failed save).
void Display_Goodbye(int status = 0);

// Warning boxes (the caller waits until the operator closes them).
void Display_OnlyOneOwnAddress(const char *name);
void Display_MissingOwnAddress();
void Display_MissingNetAddress();
void Display_OtherAddressInUse();
void Display_OwnAddressInUse();

// Raw received data into the data text, in pieces of at most 4095 bytes.
void Display_PrintDataBlock(const uint8_t *bytes, int count);
// Text received from a station (a DTM, DBM or FS-1052 text) into the data
// text: first a line of the event lines' form naming its kind and sender,
// "[HH:MM:SS][CHN nn][DTM][K1ABC          ]" (on a line of its own: a text
// before it that did not end with a line end gets one), then the text, which
// then ends with a line end too.
void Display_ReceivedText(const char *kind, const char *sender, const uint8_t *bytes, int count);
// Only the header line, for a text that comes in segments (each printed with
// Display_PrintDataBlock as it arrives).
void Display_ReceivedTextHeader(const char *kind, const char *sender);
// Compact LQA record for a remote client (list mode 2 only).
void Display_LqaRecord(int station, int channel, const LqaEntry *entry);

// List mode: 0 human listings, 1 and 2 compact records for a remote client.
void Display_SetListMode(int mode);
int Display_GetListMode();
const char *Display_LpLevelName(int level);  // "AL0".."AL4", else "???"

// Replaces the process exit of Display_Goodbye (and its one-second pause).
void Display_SetExitForTest(void (*exitFn)(int code));
