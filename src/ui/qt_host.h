// The desktop host: the station in a main window with the GUI thread's event
// loop. Without Qt in the build both functions report that no window can run.
#pragma once

// 1 when a window system is named (DISPLAY or WAYLAND_DISPLAY) and Qt can
// really open it; tried in a child process, because Qt ends a process that
// cannot reach its display. Call it before any thread is started.
int QtHost_DisplayAvailable();
// Starts the station in the window and runs until the window is closed;
// returns the exit code, or -1 when no window could be made.
int QtHost_Run(int argc, char **argv, int count, const char *const *args);
