// Interim declarations of the user-interface port owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

// Private window messages of the main frame.
enum : unsigned {
  WM_REFRESH_STATUS = 0x405,
  WM_REFRESH_TUNE_BAR = 0x406,
  WM_SHOW_RECORDER_TEXT = 0x407,
  WM_SHOW_MODEM_TEXT = 0x408,
  WM_SHOW_ALE_MODE = 0x409,
};

// The console texts changed: the window repaints them later. Called from
// any thread, the audio thread included, so it must never block.
void UiPort_TextChanged();
// Posts a private message to the main frame; never waits for it.
void UiPort_PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
// Warning box with the default caption; returns when the operator closed it.
void UiPort_WarningBox(const char *text);
