// Main-window services the engine and the MMI reach, shared by the console
// host and the desktop window: the link scripts, the data bar switch, the
// RESOURCES toggle and the save at exit.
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

// The RESOURCES button: releases the sound card and serial ports chosen in
// the options to other programs, or takes them back.
void MainFrame_OnResources();
// The TWA put aside while the resources are released (shared with the MMI
// verb RESOURCES; kept in the record, so a save meanwhile keeps it).
int &MainFrame_SavedTwaSeconds();
// Saves the database at exit. While the resources are released the file
// gets the held state and the TWA put aside, so the next start holds its
// resources with the operator's TWA; the record in memory is left as it is.
int MainFrame_SaveAtExit();
// Forgets that a TWA was put aside in this run.
void MainFrame_ResetForTest();
