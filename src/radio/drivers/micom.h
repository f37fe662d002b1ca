// The MICOM family. Its driver is not built yet; what is: the identity
// lines printed from the radio's identity frames.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

extern const FamilyOps kMicomOps;

// Prints the MICOM identity line (or, from the combined frame, the six
// lines once per set-up) a reply carries; other replies print nothing.
void Micom_Identify(const uint8_t* bytes, int len);
