// Daily log files: the event text goes to owlog/YYYYMMDD.ow and the data text
// to dalog/YYYYMMDD.da under the working folder, named by the UTC date at
// start-up. Text reaches them only when the console is flushed, and only while
// logToDisk is on.
#pragma once
#include <ctime>
#include <string>

// Forms both names from the current UTC date, opens both files for
// appending and, while logToDisk is on, writes the start banner to each.
void Log_Open();
// The same under the given folder at the given UTC time. Missing log
// folders are created; a file that still cannot be opened stays closed and
// its writes are skipped. Returns how many of the two files are open.
int Log_OpenAt(const char *folder, std::time_t utcNow);
void Log_WriteEvent(const char *text);
void Log_WriteData(const char *text);

// The banner: "\nSTARTED Dec-17-2026 09:53 Greenich Mean Time\n\n".
std::string Log_Banner(std::time_t utcNow);
// The two paths, for the status of the logs and for tests.
std::string Log_EventPath();
std::string Log_DataPath();

// Console flushes: write the text(s) to the logs, then empty them.
void Display_FlushEventLog();
void Display_FlushAllLogs();
// At close-down: a non-empty event text is written and then, under the same
// test, the data text; both are emptied.
void Display_WriteLogsAtExit();

void Log_ResetForTest();  // closes both files and forgets their names
