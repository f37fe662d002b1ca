// The receive frame parser: every word the worker takes from the word queue
// goes through the protection step and is routed to the AQC-ALE receiver, the
// DBM block receiver or the 2G parser,
// which follows the frame field by field and reports completed fields to the
// received-call interpreter (AleRx_OnCallEvent).
#pragma once
#include <cstdint>

#include "ale/word/word_decoder.h"

constexpr int kRxTextMax = 96;   // characters of one field (32 words)
constexpr int kRxEndOfFrame = 9; // the "preamble" that ends a frame

void AleRx_OnWord(AleWordRecord word);
void AleRx_OnWord2G(const AleWordRecord &rec);
// A word time without a word, in a frame whose word sync a parser error dropped:
// counts as a bad word of that frame (a terminator field ends at once, any other
// field on the sixth in a row).
void AleRx_OnWordMissed();
// Runs the state table for a preamble (0..7) or kRxEndOfFrame.
void AleRx_ParseWord(int preamble);
void AleRx_Reset();
int AleRx_GetParserState();
// Set while a frame left open is ended because the next frame has begun: the
// word decoders already follow the new frame, so ending the old one must not
// reset them.
void AleRx_SetDecoderResetHeld(int held);
int AleRx_IsDecoderResetHeld();

// Makes a word the parser's current word (the CMD decoder reads it).
void AleRx_SetCurrentWord(const AleWordRecord &rec);
const AleWordRecord &AleRx_GetCurrentWord();

// AMD text collection, driven by the CMD decoder.
void AleRx_StartAmd();
void AleRx_StartAmdExtended();
void AleRx_AddAmdWord();
void AleRx_FinishAmd();
// The field or AMD text collected so far (NUL-terminated, at most 96).
const char *AleRx_GetText();
int AleRx_GetTextLength();

// Running CRC of the received 2G words.
void AleRx_CrcInit();
uint32_t AleRx_GetCrc();
// The CMD decoder consumed the current word as a CRC word: it is not
// counted into the CRC that was just restarted.
void AleRx_SkipCrcOfCurrentWord();

// Frame statistics.
void AleRx_AddStats(const AleWordRecord &rec);
void AleRx_ResetStats();
int AleRx_MeanBer();
int AleRx_MeanSinadDb();

// Sees every event the parser reports, with the field text (null: none).
void AleRx_SetEventObserverForTest(void (*observer)(int event, const char *text));
