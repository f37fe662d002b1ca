// Runs a shell script without waiting for it. The script and its arguments
// are passed to /bin/sh as separate arguments, never through a command line,
// so no outside text is interpreted by the shell.
#pragma once
#include <string>
#include <vector>

// Starts "/bin/sh script args..." with the working folder folder (null keeps
// the current one). Returns the child's process id, or -1 when the script is
// missing or the process cannot start. The child is reaped in the background.
long Platform_RunScript(const char *script, const std::vector<std::string> &args,
                        const char *folder);

// Waits up to timeoutMs for the background reaper of pid to see it end;
// returns its exit status, or -1 when it has not ended. For tests and shutdown.
int Platform_WaitScript(long pid, int timeoutMs);
