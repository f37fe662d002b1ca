// The desktop host: the station in a main window with the GUI thread's event
// loop. Without Qt in the build both functions report that no window can run.
#pragma once

// 1 when a window system is named (DISPLAY or WAYLAND_DISPLAY) and Qt can
// really open it; tried in a program of its own (this one with
// `--probe-display`), because Qt ends a process that cannot reach its display.
int QtHost_DisplayAvailable();
// The probe program's part: opens the display and returns 0 (Qt ends the
// process itself when it cannot); 1 without Qt in the build.
int QtHost_ProbeDisplay();
// Starts the station in the window and runs until the window is closed;
// returns the exit code, or -1 when no window could be made.
int QtHost_Run(int argc, char **argv, int count, const char *const *args);
// For a program that drives the window itself (the end-to-end runs' desktop
// station): called on the GUI thread with the window once it is made, before
// the station starts in it; null removes it.
class CMainFrame;
void QtHost_SetWindowHook(void (*hook)(CMainFrame *frame));
// Shows why the station did not start in an error box (the program's own
// application object when it has none yet) and returns once it is closed.
void QtHost_ShowStartError(const char *text);
