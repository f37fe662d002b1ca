// Orderwire CMD words: classification of each received CMD word (AMD text,
// LQA, DTM, DBM, CRC, time exchange and the other orderwire commands), the
// decoding state the receive parser follows (the readable printout of CMD
// word runs is the command trace's, ale/word/cmd_trace.h).
#pragma once
#include <cstdint>

#include "ale/word/word_decoder.h"

constexpr int kCmdRingSize = 16;   // 0..14 the ring, 15 the last LQA word

// Result: 0 not a CMD word, 9 text start, 12 DTM header, 8 otherwise.
int CmdWord_Decode(const AleWordRecord &rec);
int CmdWord_DecodeAsCmd(const AleWordRecord &rec);
void CmdWord_EndText();
void CmdWord_ResetState();
int CmdWord_GetState();
void CmdWord_OnTimeExchangeEnd();
// The last LQA command word received (0 when none) and its consumption.
int CmdWord_GetLastLqaWord();
void CmdWord_ClearLastLqaWord();
