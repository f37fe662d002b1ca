// Soft decisions for the ALE word: bit reliabilities from the levels of the eight
// tones of each symbol, the three copies of every bit added up, and each Golay half
// decoded from soft values. The hard-decision figures of a word (its vote count) stay
// with the word decoder; this part finds the most likely word and says how well the
// symbols received fit it.
#pragma once
#include <cstdint>

#include "ale/word/ale_word.h"

// Least reliable bits of a half tried both ways (16 test patterns, each decoded
// algebraically): within a few hundredths of a dB of trying every codeword.
constexpr int kSoftChaseBits = 4;

// Reliabilities of the three bits of one symbol (the first bit on air first) from the
// levels of the tones of tribit values 0..7; positive favours 0. Max-log: the
// strongest tone whose tribit has the bit 0 against the strongest with the bit 1.
void SoftWord_SymbolBits(const float level[8], float llr[3]);

struct SoftGolayResult {
  int data = 0;             // 12 data bits
  int check = 0;            // the 12 check bits of that data
  int corrections = 0;      // bits turned against the signs of the input
  float discrepancy = 0.0f; // the reliabilities of those bits, summed
};
// The most likely codeword from 24 reliabilities: llr[0] the data's top bit ...
// llr[23] the check's lowest, positive favouring 0.
SoftGolayResult SoftGolay_Decode(const float llr[24]);

struct SoftWordResult {
  uint32_t word = 0;    // A half << 12 | B half
  int corrections = 0;  // bits of the word as sent that differ from the combined
                        // decisions: the larger count of the two halves
};
// The word from the reliabilities of its 147 bits as received (three copies of 49
// bits; the B half's check bits inverted on air).
SoftWordResult SoftWord_Decode(const float llr[kAleWordBits]);

// The word from the levels of the tones of its 49 symbols (level[s][t]: tribit t in
// symbol s). Each tone's level becomes the log-likelihood that it was sent (Rician
// against Rayleigh, with the signal and noise levels measured over the word); the bits
// of each half come from those exactly, and again with the other half's bits of
// every symbol taken from its decoded codeword (a symbol carries bits of both
// halves, so knowing one leaves two or four tones to choose from instead of eight).
// Of the words so found the one whose tones are the most likely wins. corrections
// counts against the combined decisions without that help, as SoftWord_Decode does.
SoftWordResult SoftWord_DecodeTones(const float (*level)[8]);

// How well the tones received fit a word: the summed level of the tone each symbol of
// the word should have had, over the summed level of the strongest tone of each
// symbol (1 when every strongest tone is the word's). level[s][t] is the level of
// tribit t in symbol s; *wordLevel (when not null) gets the first sum.
float SoftWord_Fit(uint32_t word, const float (*level)[8], float *wordLevel);
