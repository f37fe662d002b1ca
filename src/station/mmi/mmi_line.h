// The one way an input line reaches the interpreter: the console, command
// files, the desktop's command field and the remote interface hand their
// lines here. A line longer than the line buffer is refused whole (nothing
// of it runs, one error line names its first characters); a refused request
// names the line in its error; lines from outside the operator's control may
// only name files inside the station folder.
#pragma once
#include <cstddef>

// Longest line taken, without its line end (the buffer holds 800 with it).
constexpr size_t MMI_LINE_MAX = 799;
// Characters of a refused line shown in its error.
constexpr size_t MMI_LINE_SHOWN = 32;

enum MmiLineSource {
  MMI_FROM_OPERATOR = 0,  // the operator's console or command field
  MMI_FROM_FILE = 1,      // a command file (the caller waits per line)
  MMI_FROM_OUTSIDE = 2,   // the remote interface, received data
};

// Runs one line of `length` characters; a final "\n" or "\r\n" is not
// counted. Operator and outside lines then wait for the worker (see
// MmiLine_WaitForWorker), so a burst of lines is carried out, not dropped.
// Returns 1 when the line ran, 0 when it was refused as too long.
int MmiLine_Run(const char *text, size_t length, MmiLineSource source);
// The error of an over-long line, for a reader that drops the rest of the
// line itself: start holds its first startLength characters, total is the
// whole line's length.
void MmiLine_ReportTooLong(const char *start, size_t startLength, size_t total);
// The remote interface's hook: one NUL-terminated line from outside.
void MmiLine_RunFromOutside(char *line);
// 1 while the calling thread carries out a line from outside, also in the
// command files that line runs.
int MmiLine_FromOutside();
// Lines from any thread are carried out on the engine worker, which owns the
// database and every module the interpreter changes: the reading thread hands
// the line over and waits until it has run (its output is printed as it runs,
// in line order). Lines already on the worker, inside a link transition
// (CommandFileNoWaitScope) or with the engine stopped run where they are.
// The worker takes handed-over lines before words and API events, so EXIT
// never waits behind queued work. Called by the engine loop on every round:
// runs every line handed over so far; returns how many ran.
int MmiLine_RunHandedOver();
// Runs task(arg) on the worker, in turn with the lines handed over, and
// returns when it has run (at once, here, on the worker itself or with the
// engine stopped). The network servers reach station state this way.
void MmiLine_RunTask(void (*task)(void *), void *arg);
// 1 while the worker carries out a line on behalf of a reading thread.
int MmiLine_OnBehalfOfReader();
// What a line on behalf of a reader leaves to that reader, after the line:
// a command file to read (MACRO, RUN CONFIG; each of its lines is handed over
// in turn, as from any file) and DELAY's pause (the worker never sleeps for it).
void MmiLine_LeaveFileToReader(const char *path);
void MmiLine_LeaveSleepToReader(int ms);
// Back-pressure: waits (at most 1 s, so a held-up worker costs a delay and
// never a hang) until the worker has carried out every request queued so
// far. Does nothing on the worker thread or while the engine is stopped.
void MmiLine_WaitForWorker();
