// The link-up and link-down scripts: the last step of a new link and of an
// unlink. The link state machine runs them on its thread with the link lock
// held (station/wiring.cpp installs them as its hooks).
#pragma once

// "LINKED.DAT" through the MMI, then "linkup.bat" when the database's
// "Linked Batch File" switch is on, then the data bar is enabled.
void LinkScripts_RunLinkUp();
// "UNLINKED.DAT", then "linkdown.bat" when the switch is on.
void LinkScripts_RunLinkDown();

// Starts the batch file name of the program folder with /bin/sh, in that
// folder, without waiting; nothing when the file is missing. Returns the
// process id or -1.
long LinkScripts_StartBatchFile(const char *name);
