// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once

int LinkSm_GetState();
void Trace_LinkState();
int Lp_GetLevel();
// Decodes count AQC-ALE orderwire codes into out (NUL-terminated).
void AqcText_DecodeString(const unsigned char *codes, char *out, int count);
