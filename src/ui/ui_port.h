// What the engine needs of a user interface, behind one small port: the
// console texts changed, a status message for the main window, a warning box,
// the first-run own-address prompt, a beep and opening a file with the
// desktop. The console host implements it now, the desktop window later.
//
// Every member may be called from any thread. TextChanged is called by
// prints of every thread (the audio thread included, possibly with the
// console texts locked), so it must neither block nor print.
#pragma once

// The private messages posted to the main window.
enum FrameUserMessage {
  WM_REFRESH_STATUS = 0x405,
  WM_REFRESH_TUNE_BAR = 0x406,
  WM_SHOW_RECORDER_TEXT = 0x407,
  WM_SHOW_MODEM_TEXT = 0x408,
  WM_SHOW_ALE_MODE = 0x409,
};

enum UiText {
  UI_EVENT_TEXT = 0,  // newest text at the top
  UI_DATA_TEXT = 1,   // in arrival order
};

class UiPort {
 public:
  virtual ~UiPort() = default;
  // A print added `added` to one console text; atFront: put in front of it.
  virtual void TextChanged(UiText which, const char *added, bool atFront) = 0;
  // Posts one of the FrameUserMessage values; never waits for it.
  virtual void PostFrameMessage(int message, long wParam, long lParam) = 0;
  // A warning box with the default caption; the console shows it and goes on.
  virtual void WarningBox(const char *text) = 0;
  // The first-run "Own Address" prompt. The console host prints a notice and
  // returns at once.
  virtual void PromptOwnAddress() = 0;
  virtual void Beep(int frequencyHz, int durationMs) = 0;
  // Opens a file with the desktop's handler; 0 when started, -1 otherwise.
  virtual int ShellOpen(const char *path) = 0;
};

// The port in use; never null (before one is set, a port that drops
// everything). The port set must outlive its use; set null to go back to the
// dropping port.
UiPort *Ui_GetPort();
void Ui_SetPort(UiPort *port);

// Free-function forms for the C-style modules.
void Ui_TextChanged(UiText which, const char *added, bool atFront);
void Ui_PostFrameMessage(int message, long wParam, long lParam);
void Ui_WarningBox(const char *text);
void Ui_PromptOwnAddress();
void Ui_Beep(int frequencyHz, int durationMs);
int Ui_ShellOpen(const char *path);
