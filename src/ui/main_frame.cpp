#include "ui/main_frame.h"

#include <string>

#include "core/pending.h"
#include "platform/folders.h"
#include "platform/script.h"
#include "ui/pending.h"

long MainFrame_StartBatchFile(const char *name) {
  const std::string folder = Platform_ProgramFolder();
  const std::string path = Platform_JoinPath(folder, name);
  // No arguments: nothing from the air or the operator reaches the shell.
  return Platform_RunScript(path.c_str(), {}, folder.c_str());
}

void MainFrame_RunLinkUpScript() {
  CommandFile_Run("LINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) MainFrame_StartBatchFile("linkup.bat");
  MainFrame_EnableDataBar(1);
}

void MainFrame_RunLinkDownScript() {
  CommandFile_Run("UNLINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) MainFrame_StartBatchFile("linkdown.bat");
}
