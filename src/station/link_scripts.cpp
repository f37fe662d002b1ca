#include "station/link_scripts.h"

#include <string>

#include "core/db/db.h"
#include "core/notify.h"
#include "platform/folders.h"
#include "platform/script.h"
#include "station/mmi/command_file.h"

long LinkScripts_StartBatchFile(const char *name) {
  const std::string folder = Platform_ProgramFolder();
  const std::string path = Platform_JoinPath(folder, name);
  // No arguments: nothing from the air or the operator reaches the shell.
  return Platform_RunScript(path.c_str(), {}, folder.c_str());
}

void LinkScripts_RunLinkUp() {
  // Inside a transition: the worker may be waiting for the link lock.
  CommandFileNoWaitScope inTransition;
  CommandFile_Run("LINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) LinkScripts_StartBatchFile("linkup.bat");
  Notify_EnableDataBar(true);
}

void LinkScripts_RunLinkDown() {
  CommandFileNoWaitScope inTransition;
  CommandFile_Run("UNLINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) LinkScripts_StartBatchFile("linkdown.bat");
}
