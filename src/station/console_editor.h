// The operator's console at a terminal: line editing and a history kept in
// the station folder (libedit). Each line goes to ConsoleHost_SubmitLine,
// as the plain reader's do; the station's output is written between
// keystrokes, with the line being typed drawn again below it. A stop request
// (EXIT, a termination signal) or the end of input (Ctrl-D) ends it.
#pragma once

class ConsolePort;

// True when the operator's input and output are a terminal that can edit.
bool ConsoleEditor_Usable();
// Reads lines until end of input or a stop request; history is read from
// and written to historyPath (mode 0600). Returns 0.
int ConsoleEditor_Run(ConsolePort *port, const char *historyPath);
