// The Ten-Tec radios tuned by computed tuning words, the RX-320 receiver and
// the TT550 (Pegasus), which has no front panel and must be started by the
// station, and the TT-585 (Paragon), which is driven by typing its keypad
// codes one byte at a time.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

extern const FamilyOps kRx320Ops;
extern const FamilyOps kTt550Ops;
extern const FamilyOps kTt550MaOps;
extern const FamilyOps kTt585Ops;

// Which tuning word: the RX-320's receive word, the TT550's receive and
// transmit words (each with its own table of mode values).
enum class TenTecWord : uint8_t { Rx320, Tt550Receive, Tt550Transmit };

// The eight bytes of a tuning word: the letter ('N' or 'T'), coarse, fine
// and bfo values (high byte first each) and CR. False when the frequency
// lies outside what the word can carry (negative, below the word's offset,
// or a coarse value past 16 bits).
bool TenTec_TuningWord(TenTecWord word, char letter, int hz, int mode, uint8_t out[8]);

// The RX-320 and TT550 mode characters; the RX-320 "W" byte of a mode (-1
// when the mode has none); the RX-320 "G" character and TT550 "#" code.
char Rx320_ModeChar(int mode);
int Rx320_WByte(int mode);
char Rx320_GChar(int argument);
char Tt550_ModeChar(int mode);
char Tt550_HashCode(int code);
// The TT-585 keys for a mode (one, or 'X' and 'P' for FSK): the key count.
int Tt585_ModeKeys(int mode, char keys[2]);

// The rest of the command libraries, each command with CR.
// RX-320 (queued): "A" 00 level (scaled as the volume), "W" byte, "G" char.
void Rx320_SendA(int level);
void Rx320_SendW(int value);
void Rx320_SendG(int argument);
// TT550 (unqueued): a one-letter command with a byte ("S", "D", "B", "G",
// "H", "C"), "K" with two bytes, "O0"/"O1" with 01, "P1", a query ("?X",
// "?Y", "?!", "?F", "?R", "?S", "?V") or "#" with the code of the "#"
// table. False (nothing sent) for an unknown name or an argument that does
// not fit a byte.
bool Tt550_Send(const char* name, int a = 0, int b = 0);
bool Tt550_SendHash(int code);
// A TT550 query by its code: 1 "?X", 2 "?Y", 3 "?!", 4 "?F", 5 "?R", 6 "?S",
// any other code "?V".
void Tt550_SendQuery(int code);
// TT-585: one of the single keys 'T', 'S', 'R', 'V', 'U'.
bool Tt585_SendKey(char key);

// The TT550 start-up state: 0 waiting for the DSP, 1 DSP started, 2 radio
// started; and the reset command's retries left.
int Tt550_StartState();
int Tt550_RetriesLeft();
