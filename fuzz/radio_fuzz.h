// What the radio fuzz targets share: radio control back at start-up for each
// input, with the database's defaults, no serial device touched (every port
// number is "none") and no pause slept (a call observer is set, which the
// pauses only note).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/soft_timer.h"
#include "platform/serial_port.h"
#include "radio/command_queue.h"
#include "radio/radio.h"
#include "radio/radio_types.h"

namespace radio_fuzz {

inline void Ignore(const char *) {}

// The channel the operations tune.
inline ChannelRecord *Channel() { return Db_GetChannel(5); }

inline void Fresh(int type) {
  static std::vector<uint8_t> pristine;
  static bool portsNone = false;
  if (!portsNone) {
    portsNone = true;
    for (int p = 1; p <= 255; ++p) Serial_ParsePortOption((std::to_string(p) + "=none").c_str());
  }
  Radio_SetCallObserverForTest(nullptr);
  Radio_ResetForTest();
  if (pristine.empty()) {
    Db_ResetForTest();
    Db_SetDefaults();
    ChannelRecord r{};
    r.number = 5;
    r.rxFrequency = 7100000;
    r.rxMode = 1;
    r.txFrequency = 7150000;
    r.txMode = 0;
    r.usage = 3;
    r.scanGroups = 1;
    r.power = 40;
    Db_StoreChannel(&r);
    const uint8_t *image = reinterpret_cast<const uint8_t *>(Db_GetImage());
    pristine.assign(image, image + sizeof(DatabaseImage));
  }
  std::memcpy(static_cast<void *>(Db_GetImage()), pristine.data(), pristine.size());
  Db_SetCurrentChannel(5);
  Display_ResetForTest();
  Timer_ResetForTest();
  Db_GetConfig()->radioType = type % (RADIO_TYPE_MAX + 1);
  Radio_SetCallObserverForTest(Ignore);
}

// The queues never hold more than their slots.
inline void CheckQueues() {
  if (Radio_CatQueue().Waiting() < 0 || Radio_CatQueue().Waiting() > Radio_CatQueue().Slots()) std::abort();
  if (CatEmu_Queue().Waiting() < 0 || CatEmu_Queue().Waiting() > CatEmu_Queue().Slots()) std::abort();
}

}  // namespace radio_fuzz
