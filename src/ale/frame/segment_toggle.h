// The toggles of data-message segments (KD1 per segment, KD2 per payload) as
// both receivers, DTM and DBM, follow them for text and for binary.
#pragma once

// e1, e2: the expected KD1 and KD2 of one kind (2: nothing received yet);
// kd1, kd2: those of the segment received. False for a segment received
// before. A KD2 that shows a new payload flips the expectation after
// onNewPayload (null: nothing), which hands on a binary payload's bytes.
bool Segment_FollowToggles(int *e1, int *e2, int kd1, int kd2, void (*onNewPayload)());
