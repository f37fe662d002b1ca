// The program folder (where the executable lives) and the working folder
// (where the station keeps its files).
#pragma once
#include <string>

std::string Platform_ProgramFolder();   // without a trailing slash; "." when unknown
std::string Platform_WorkingFolder();   // the current directory; "." when unknown
// Makes path the working folder, creating it (one level, mode 0700: it
// holds the station's accounts and logs) when it is missing. Returns 0 on
// success, -1 on failure (errno tells why).
int Platform_SetWorkingFolder(const char *path);
// The station's folder when none is given: $XDG_DATA_HOME/kestrel, or
// ~/.local/share/kestrel when that is unset or not an absolute path. Empty
// when there is no home folder either.
std::string Platform_DefaultStationFolder();
// Creates path and every missing folder above it with the mode given.
// Returns 0 when it exists as a folder afterwards, else -1 (errno set).
int Platform_MakeFolders(const std::string &path, unsigned mode);
// path joined to folder with one '/'.
std::string Platform_JoinPath(const std::string &folder, const std::string &name);
bool Platform_FileExists(const char *path);
// True when path names something inside the working folder: a relative
// path that never climbs out of it with "..", or an absolute one below it;
// and, when it exists, its real location (symbolic links followed) is below
// it too. For file names that arrive from outside the operator's control.
bool Platform_IsInsideWorkingFolder(const char *path);

// The lock that makes a folder one station's own: a write lock (fcntl) over
// the file "kestrel.lock" in the folder, held until the process ends (the
// descriptor is kept and not inherited by child processes). The file is
// made when missing and, once locked, holds this process's id for people.
//   0   taken;
//   1   another process holds it: *holder is its process id (0 unknown);
//   -1  the folder takes no files from this process (read-only, full; errno):
//       nothing it does there can overwrite another's files; or the file
//       system keeps no locks (errno ENOLCK and the like);
//   -2  the lock file is there but unusable: it cannot be opened for writing
//       (another user's, say: a station that went on would save over that
//       user's database), or it is no plain file of its own (a folder, a
//       symbolic link, a file with other names). *why says which.
constexpr const char *kPlatformFolderLockName = "kestrel.lock";
int Platform_LockFolder(const std::string &folder, long *holder, std::string *why = nullptr);
// Tests: forget the lock this process holds (the descriptor is closed).
void Platform_UnlockFolderForTest();
