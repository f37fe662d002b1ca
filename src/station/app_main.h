// The application: start-up and shutdown order of the station, shared by the
// console host and the desktop window, and the program entry.
#pragma once

#include <string>

// Opens the database, then App_StartEngine. args are the engine's
// command-line arguments (switches such as -P4000 and the first plain one).
// Returns 0, having started nothing, when the database file cannot be read
// (the station must stop without writing anything); else 1.
int App_StartStation(int count, const char *const *args);
// With the database open (the main window opens it): starts the engine,
// says at once when the database cannot be saved in its folder (a console
// line; a warning box too in the desktop), prints the start-up banner and
// the own address book and runs "CONFIG.DAT".
void App_StartEngine(int count, const char *const *args);
// Tells the signal handling that the shutdown has begun, then
// "SHUTDOWN.DAT", radio close, a pause, engine stop, sound card, mixer,
// tick, save (keeping the held state, see Resources_SaveAtExit), logs.
// Returns 1 when the database was saved, 0 when the save failed (the
// program then ends with a status that is not 0).
int App_StopStation();

// Test seam: names each shutdown step to hook before it runs; the step runs
// only when the hook returns true. Null: every step runs.
using AppStepHook = bool (*)(const char *step);
void App_SetShutdownHookForTest(AppStepHook hook);

// The desktop window host: the program's entry installs it when the build
// has one (the window layer lives above the station). Without it the
// station runs headless.
struct AppDesktopHost {
  int (*displayAvailable)();  // 1 when a window can be opened
  // Runs the station in the window; the exit code, or -1 when no window.
  int (*run)(int argc, char **argv, int count, const char *const *args);
  // Shows why the station did not start, to a desktop user who has no
  // terminal to read it on; returns when the user has read it.
  void (*startFailed)(const char *text);
};
void App_SetDesktopHost(const AppDesktopHost *host);
// A start that ends before the station runs: the text on stderr as
// "kestrel: TEXT", and, unless headless, in the desktop's box when a window
// can be opened.
void App_StartFailed(bool headless, const std::string &text);

int App_Main(int argc, char **argv);
