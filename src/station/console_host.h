// The headless console host: runs the station without a window. Lines read
// from the input go to the MMI interpreter; end of input or SIGTERM/SIGINT
// ends it with the normal shutdown.
#pragma once

// Blocks SIGTERM and SIGINT in the calling thread, so that every thread
// started afterwards inherits the mask and the host alone takes them.
void ConsoleHost_BlockSignals();
// Reads lines from inputFd until end of input or a termination signal.
// Returns 0 on a normal end.
int ConsoleHost_Run(int inputFd);
// Ends ConsoleHost_Run after the line being run (EXIT); any thread.
void ConsoleHost_RequestStop();
// Longest piece of a line handed to the interpreter at once.
constexpr int CONSOLE_MAX_LINE = 799;
