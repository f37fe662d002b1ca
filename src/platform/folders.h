// The program folder (where the executable lives) and the working folder
// (where the station keeps its files).
#pragma once
#include <string>

std::string Platform_ProgramFolder();   // without a trailing slash; "." when unknown
std::string Platform_WorkingFolder();   // the current directory; "." when unknown
// Makes path the working folder, creating it (one level) when it is missing.
// Returns 0 on success, -1 on failure.
int Platform_SetWorkingFolder(const char *path);
// path joined to folder with one '/'.
std::string Platform_JoinPath(const std::string &folder, const std::string &name);
bool Platform_FileExists(const char *path);
// True when path names something inside the working folder: a relative
// path that never climbs out of it with "..", or an absolute one below it;
// and, when it exists, its real location (symbolic links followed) is below
// it too. For file names that arrive from outside the operator's control.
bool Platform_IsInsideWorkingFolder(const char *path);
