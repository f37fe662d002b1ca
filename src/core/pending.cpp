// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include <cstring>

void Tod_Now(TodRecord *tod) { std::memset(tod, 0, sizeof *tod); }

const char *AleUtil_BerText(int) { return "  "; }

void Timer_ScanCountdownTick() {}

void Timer_Start(int, int) {}

int AleUtil_IsAcceptableWord(uint32_t) { return 0; }
void Timer_Stop(int) {}
void Tod_SetFromGps() {}
