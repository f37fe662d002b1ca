// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include "core/display/display.h"





int Db_IsLinkBatchFiles() { return 0; }
int Db_GetScanAntenna() { return 0; }
