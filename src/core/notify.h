// What the station needs of a user interface, behind one small port: the
// console texts changed, a status pane to redraw, a warning box, the
// first-run own-address prompt, a beep, opening a file with the desktop, the
// data bar switch and the alarms. The console host implements it, and the
// desktop window.
//
// Every member may be called from any thread. TextChanged is called by
// prints of every thread (the audio thread included, possibly with the
// console texts locked), so it must neither block nor print.
#pragma once

enum NotifyText {
  NOTIFY_EVENT_TEXT = 0,  // newest text at the top
  NOTIFY_DATA_TEXT = 1,   // in arrival order
};

// A status pane of the main window whose text (see core/display/display.h,
// Status_*) changed.
enum StatusPane {
  STATUS_PANE_STATUS = 0,     // status bar: TX/RX, channel, time, link state
  STATUS_PANE_TUNE_BAR = 1,   // the tuning meter of the given meter number
  STATUS_PANE_RECORDER = 2,   // recorder text
  STATUS_PANE_MODEM = 3,      // modem text
  STATUS_PANE_ALE_MODE = 4,   // ALE mode text
  STATUS_PANE_TRANSFER = 5,   // data transfer progress (Status_GetTransferProgress)
};

class NotifyPort {
 public:
  virtual ~NotifyPort() = default;
  // A print added `added` to one console text; atFront: put in front of it.
  virtual void TextChanged(NotifyText which, const char *added, bool atFront) = 0;
  // One status pane to redraw from its text; never waits for it. meter is the
  // tuning meter's number for STATUS_PANE_TUNE_BAR, 0 otherwise.
  virtual void StatusChanged(StatusPane pane, int meter) = 0;
  // A warning box with the default caption; the console shows it and goes on.
  virtual void WarningBox(const char *text) = 0;
  // The first-run "Own Address" prompt. The console host returns at once (its
  // notice comes after the start-up file, which may add the address).
  virtual void PromptOwnAddress() = 0;
  virtual void Beep(int frequencyHz, int durationMs) = 0;
  // Opens a file with the desktop's handler; 0 when started, -1 otherwise.
  virtual int ShellOpen(const char *path) = 0;
  // Enables or disables the command and data bar (the link scripts call it on
  // the engine thread with the link lock held). Without a window: nothing.
  virtual void EnableDataBar(bool) {}
  // A station that called this one is linked; received AMD texts were stored.
  // A port without a bell does nothing.
  virtual void IncomingCallAlarm() {}
  virtual void IncomingAmdAlarm() {}
};

// The port in use; never null (before one is set, a port that drops
// everything). The port set must outlive its use; set null to go back to the
// dropping port.
NotifyPort *Notify_GetPort();
void Notify_SetPort(NotifyPort *port);

// Free-function forms for the C-style modules.
void Notify_TextChanged(NotifyText which, const char *added, bool atFront);
void Notify_StatusChanged(StatusPane pane, int meter);
void Notify_WarningBox(const char *text);
void Notify_PromptOwnAddress();
void Notify_Beep(int frequencyHz, int durationMs);
int Notify_ShellOpen(const char *path);
void Notify_EnableDataBar(bool on);
void Notify_IncomingCallAlarm();
void Notify_IncomingAmdAlarm();
