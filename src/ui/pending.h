// Interim declarations of the user-interface port owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once

// Private window messages of the main frame.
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

// A print added `added` to one console text (atFront: in front of it). Called
// from any thread, the audio thread included, so it must never block.
void Ui_TextChanged(UiText which, const char *added, bool atFront);
// Posts a private message to the main frame; never waits for it.
void Ui_PostFrameMessage(int message, long wParam, long lParam);
// Warning box with the default caption.
void Ui_WarningBox(const char *text);
