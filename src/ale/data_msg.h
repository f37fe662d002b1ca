// The station's data messages (DTM and DBM): queues, segmentation, service
// step, acknowledgement and retries.
#pragma once
#include <cstdint>

// A DBM ARQ response arrived (the whole header word: KD1, KD2, KD4).
void DataMsg_AckDbm(int header);
