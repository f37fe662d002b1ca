// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include "core/display/display.h"





void Mmi_ResetMessageMode() {}
void Mmi_ExecuteLine(char *line) {
  if (line != nullptr && line[0] != '\0') Display_Print("unknown command\n");
}
void CommandFile_Run(const char *) {}

int Db_IsLinkBatchFiles() { return 0; }
int Db_GetScanAntenna() { return 0; }
