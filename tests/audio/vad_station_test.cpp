/*
 * Feeds a steady 580 Hz tone to the station's voice detector with detection enabled, then checks
 * that the API queue holds one event with no payload.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/vad.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/safe_queue.h"

TEST(VoiceDetectorStation, PostsOneVoiceEventWhenEnabled) {
  Db_ResetForTest();
  Db_SetDefaults();
  Db_EnableVoiceDetect();
  Api_ResetForTest();
  Api_CreateQueue();
  VoiceDet_Reset();
  std::vector<float> block(210);
  long n = 0;
  // The detector fires on block 22 and needs 22 more blocks to fire again, so 30 blocks give one
  // event.
  for (int b = 0; b < 30; ++b) {
    for (auto &v : block) v = 0.3f * std::sin(2 * M_PI * 580.0 * n++ / 8000.0);
    VoiceDet_ProcessBlock(block.data(), 210);
  }
  ASSERT_EQ(Queue_Count(Api_GetQueue()), 1);
  auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
  EXPECT_EQ(ev->type, API_EV_VOICE_DETECTED);
  EXPECT_EQ(ev->length, 0);
  Api_FreeEvent(ev);
  Db_DisableVoiceDetect();
  Api_ResetForTest();
  Db_ResetForTest();
}
