/*
 * Seeds both toggle expectations from the first segment, which therefore never counts as a new
 * payload.
 */
#include "ale/frame/segment_toggle.h"

bool Segment_FollowToggles(int *e1, int *e2, int kd1, int kd2, void (*onNewPayload)()) {
  if (*e1 == 2) {
    *e1 = kd1;
    *e2 = kd2 ^ 1;
  }
  if (kd1 != *e1) return false;
  if (kd2 == *e2) {
    if (onNewPayload != nullptr) onNewPayload();
    *e2 ^= 1;
  }
  return true;
}
