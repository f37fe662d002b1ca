// Command files: plain text files of MMI lines (start-up, link up and down,
// exit, macros, QRG files), help topics and the QRG dump.
#pragma once

constexpr int COMMAND_FILE_LINE = 799;  // longest line taken (a longer one is refused whole)
constexpr int COMMAND_FILE_MAX_DEPTH = 16;

// CommandFile_Run runs every line of the file through the interpreter; a
// missing file prints " FILE NOT FOUND <path>". Only a regular file is read
// (a FIFO or device never holds it up); a line longer than COMMAND_FILE_LINE
// is refused whole; a file named by a line from outside (the remote
// interface) must be inside the station folder. Returns 1 when the file was
// run, 0 when not.
// While one of these lives on a thread, command files run there do not wait
// for the worker after each line: the link state machine runs "LINKED.DAT"
// and "UNLINKED.DAT" inside a transition, holding the lock the worker may be
// waiting for.
class CommandFileNoWaitScope {
 public:
  CommandFileNoWaitScope();
  ~CommandFileNoWaitScope();
  CommandFileNoWaitScope(const CommandFileNoWaitScope &) = delete;
  CommandFileNoWaitScope &operator=(const CommandFileNoWaitScope &) = delete;
};
// While one of these lives on a thread, the outermost command file run there
// reports after each line how many of its bytes have been read so far.
class CommandFileProgressScope {
 public:
  using Report = void (*)(long done, long total, void *context);
  CommandFileProgressScope(Report report, void *context);
  ~CommandFileProgressScope();
  CommandFileProgressScope(const CommandFileProgressScope &) = delete;
  CommandFileProgressScope &operator=(const CommandFileProgressScope &) = delete;
};
int CommandFile_Run(const char *path);
// MACRO name: runs MACRO/<name>.MAC of the current folder.
void Mmi_RunMacro(char **tokens, int count);
// HELP topic: appends help/<topic>.hlp to the event text.
void Display_HelpTopic(const char *topic);
// Writes the address books, channels and scan-group labels as MMI lines.
// Returns 1 when written.
int QrgDump_Write(const char *path);
