// The lock a set-up tool takes on a station's folder (the working folder by
// then) before it opens ALE.DAT: a station running there would save its own
// database over the tool's change, and the tool's save would replace the
// station's. False, with a line on stderr, when the folder is not free.
#pragma once
#include <cstdio>
#include <string>

#include "platform/folders.h"

inline bool Tool_LockStationFolder(const char *tool, const char *folder) {
  long holder = 0;
  std::string why;
  const int locked = Platform_LockFolder(".", &holder, &why);
  if (locked == 1) {
    std::fprintf(stderr, "%s: the station folder %s is in use by a station (process %ld); stop it first\n", tool,
                 folder, holder);
    return false;
  }
  // Another user's lock file: a station of theirs may be running there.
  if (locked == -2) {
    std::fprintf(stderr, "%s: the lock file %s/%s cannot be used (%s); nothing changed\n", tool, folder,
                 kPlatformFolderLockName, why.c_str());
    return false;
  }
  return true;
}
