// Driver family tests: one operation of a radio type's row called as the
// dispatchers call it, and the bytes it queued, read back from the CAT port
// on a pseudo-terminal ("|" between commands).
#pragma once

#include <string>

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_steps.h"

class FamilyTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Observe();  // pauses are noted, not slept
  }
  // The operation with its arguments (a record when given); the bytes sent.
  std::string Run(int type, RadioOp op, int a0 = 0, int a1 = 0, const ChannelRecord* record = nullptr) {
    UseType(type);
    const RadioModel& row = Radio_Model(type);
    OpCall c;
    c.model = &row;
    c.slot = Radio_NextCommandSlot();
    c.arg[0].value = a0;
    c.arg[0].record = record;
    c.arg[1].value = a1;
    OpFn fn = row.ops ? row.ops->op[static_cast<int>(op)] : nullptr;
    if (!fn) return "(no such operation)";
    fn(c);
    return TakeText();
  }
  std::string Record(int type, RadioOp op, const ChannelRecord* record) { return Run(type, op, 0, 0, record); }
  // The dispatchers' pauses and calls noted since the last look.
  std::string Noted() {
    const std::string s = Log();
    ClearLog();
    return s;
  }
};
