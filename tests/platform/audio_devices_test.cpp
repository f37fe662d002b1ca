/*
 * Sets both directions to each non-card route in turn and checks that the device lists for input
 * and output stay empty.
 */
#include "platform/audio_devices.h"

#include <gtest/gtest.h>

#include "platform/audio.h"

namespace {
// Only sound-card routes have numbered devices to choose from.
TEST(AudioDevices, FileAndSimulatedRoutesListNone) {
  const char *routes[] = {"sim", "/tmp/kestrel_uicfg_never.wav", "rx.raw"};
  for (const char *route : routes) {
    PlatformAudio_SetInputRoute(route);
    PlatformAudio_SetOutputRoute(route);
    EXPECT_TRUE(PlatformAudio_ListDevices(true).empty()) << route;
    EXPECT_TRUE(PlatformAudio_ListDevices(false).empty()) << route;
  }
  // The routes outlive the test, so they are put back; EXPECT failures don't return early, so this
  // still runs.
  PlatformAudio_SetInputRoute("alsa:default");
  PlatformAudio_SetOutputRoute("alsa:default");
}

}  // namespace
