// The main of a test program that links the station (its radio, station and
// desktop tests): the station's ALE engine is made and installed first, as
// the program's start-up does, so a test may run the engine from any thread;
// then the tests run. The engine's own tests (test_ale) make theirs.
#include <gtest/gtest.h>

#include "station/ale_context.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  Station_StartAleEngine();
  return RUN_ALL_TESTS();
}
