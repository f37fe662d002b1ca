// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

int LinkSm_GetState() { return 0; }
void Trace_LinkState() {}
int Lp_GetLevel() { return 0; }
void AqcText_DecodeString(const unsigned char *, char *out, int) { out[0] = '\0'; }
