// The headless console host: runs the station without a window. Lines read
// from the input go to the MMI interpreter; end of input or a stop request
// (EXIT, a termination signal through station/stop_signals.h) ends it, and
// the normal shutdown follows.
#pragma once
#include <cstddef>

// Reads lines from inputFd until end of input or a stop request. A line
// longer than the interpreter takes is refused whole. Returns 0 on a normal
// end.
int ConsoleHost_Run(int inputFd);
// Ends ConsoleHost_Run after the line being run (EXIT, a signal); any thread.
void ConsoleHost_RequestStop();
// For another reader of the console: readable once a stop was requested.
int ConsoleHost_StopFd();
bool ConsoleHost_StopRequested();
// One line the operator typed (without its line end; a final "\r" is
// dropped): refused when too long, else run, then waits for the worker to
// carry out what it asked (back-pressure); STATUS also prints the status
// bar's texts. For any reader of the operator's console.
void ConsoleHost_SubmitLine(const char *text, size_t length);
