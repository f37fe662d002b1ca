// Termination signals (SIGTERM, SIGINT, SIGHUP) for the whole life of the
// process. Installed as the program's first step, before any thread starts:
// the signals are blocked everywhere and taken by one thread of this module,
// so none is lost or left waiting while start-up is busy.
//
// What a signal does depends on how far the station has come:
// - before the database is open (or when it could not be read) there is
//   nothing to save: the process ends at once, killed by that signal;
// - afterwards it asks the host for the ordered shutdown (the stop handler),
//   which saves. When that shutdown has not begun 5 s later, start-up is
//   stuck and the process ends at once; nothing has been saved over the file;
// - one more signal at least 2 s after the first ends the process at once
//   (a terminal that hangs up sends its SIGHUP more than once).
// SIGUSR1 and SIGUSR2 are taken the same way and ignored (one console line
// each), so neither ends the station unsaved.
// A signal the process inherited as ignored (nohup, a background job) stays
// ignored.
#pragma once

void StopSignals_Install();
// The host's ordered stop, called on the signal thread with the signal
// number; it must only wake the host. Null: none.
void StopSignals_SetStopHandler(void (*handler)(int signal));
// The host's shutdown has begun: no more start-up limit.
void StopSignals_ShutdownBegun();
// The first termination signal received, 0 when none.
int StopSignals_Received();
