// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include <cstring>

void Tod_Now(TodRecord *tod) { std::memset(tod, 0, sizeof *tod); }

const char *AleUtil_BerText(int) { return "  "; }

ChannelRecord *Db_GetChannel(int) { return nullptr; }
int Db_GetCurrentChannel() { return 0; }
int Db_IsFrequencyDisplay() { return 0; }
int Db_IsTraceSerial() { return 0; }
int Db_IsBellsEnabled() { return 0; }
int Db_IsDisplaySoundings() { return 0; }
int Db_IsLogToDisk() { return 0; }
