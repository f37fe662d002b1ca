// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

int LinkSm_GetState() { return 0; }
void Trace_LinkState() {}
int Lp_GetLevel() { return 0; }
void AqcText_DecodeString(const unsigned char *, char *out, int) { out[0] = '\0'; }

void AleModem_OnSymbol() {}
bool AleModem_AnySyncSeen() { return false; }
void AleModem_ResetDecoders() {}
int AleModem_GetTxState() { return 9; }
uint8_t AleModem_NextTxSymbol() { return 9; }
void AleEvent_PostTxUnderrun() {}
int LinkSm_IsLinkedAndQuiet() { return 0; }

int Ale_StartThisWasSound(int) { return 0; }
int Ale_StartThisIsSound(int) { return 0; }
int Ale_StartReport(int) { return 0; }
