// Main-window services the engine calls when a link comes up or goes down,
// shared by the console host and the desktop window.
#pragma once

// "LINKED.DAT" through the MMI, then "linkup.bat" when link batch files are
// enabled, then the data bar is enabled.
void MainFrame_RunLinkUpScript();
// "UNLINKED.DAT", then "linkdown.bat" when enabled.
void MainFrame_RunLinkDownScript();

// Starts the batch file name of the program folder with /bin/sh, in that
// folder, without waiting; nothing when the file is missing. Returns the
// process id or -1.
long MainFrame_StartBatchFile(const char *name);
