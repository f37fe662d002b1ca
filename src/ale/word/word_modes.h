// The word layer's modes, which the audio thread's word decoders read while
// the engine worker sets them: whether the frame is an AQC-ALE one, whether
// DBM blocks are being received, and the reading of the word taken last.
// Also the acceptance test of a word, which marks a scanning frame AQC-ALE.
#pragma once
#include <cstdint>

// A word the receiver takes: outside the scanning states three basic
// characters (a valid AQC-ALE word in AQC-ALE mode); while scanning also an
// AQC-ALE word when AQC-ALE is enabled. Every word it takes is marked as an
// AQC-ALE word or a 2G one (AleRx_IsAqcWord): the word sync reads the mark of
// the word that begins a frame, and the frame is of that kind to its end.
int AleUtil_IsAcceptableWord(uint32_t word);
void AleRx_SetAqcWord(int aqc);
int AleRx_IsAqcWord();
// The kind of the frame the worker is parsing, set from its frame begin
// (EV_AQC_FRAME_BEGIN or EV_RX_FRAME_BEGIN, queued ahead of its first word).
// The mark above moves with every word the search tries, on the audio thread
// and ahead of the worker; the frame's words are routed by this one.
void AleRx_SetFrameAqc(int aqc);
int AleRx_IsFrameAqc();
void AleRx_SetDbmReceive();
void AleRx_ClearDbmReceive();
int AleRx_IsDbmReceive();
// The reading of the word taken last (after the protection step), for the
// word decoders' AQC-ALE burst rule.
void AleRx_SetLastReading(uint32_t reading);
uint32_t AleRx_GetLastReading();

