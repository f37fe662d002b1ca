// The JSB-196 family: ASCII command texts inside a frame of SOH, a length
// byte and ESC; the JSB-196 adds a check nibble, the JSB-196GM does not.
// Replies release nothing: the queue moves on its own pacing.
#pragma once

#include "radio/radio_ops.h"

// The family table of the JSB-196 rows.
extern const FamilyOps kJsb196Ops;

namespace jsb196 {
struct Copy;
}
extern const jsb196::Copy kJsb196, kJsb196Gm;

// The library commands that no dispatcher sends, by their text: "C", "CH",
// "A1", "A0", "T1", "T0", "At1", "At0", "NR0" ... "NR3", "SQ00". False, and
// nothing sent, for any other text or a type outside the family.
bool Jsb196_Send(int radioType, const char* text);
