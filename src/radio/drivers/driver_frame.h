// What every radio driver family shares: the mode codes, the send paths,
// the addressed radio type, the pauses and the common encodings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radio/command_queue.h"
#include "radio/drivers/encoders.h"
#include "radio/radio_types.h"

struct ChannelRecord;

// Operating modes of channels and drivers.
enum ModeCode : int {
  MODE_LSB = 0,
  MODE_USB = 1,
  MODE_CW = 2,
  MODE_FM = 3,
  MODE_FMW = 4,
  MODE_AM = 5,
  MODE_FSK = 6,
  MODE_RTTY = 7,
  MODE_CWR = 8,
  MODE_TUNE = 9,
  MODE_FSKR = 10,
  MODE_DIG = 14,  // the FT-817 and VX-1700 digital mode
  MODE_LSB_D = 21,
  MODE_USB_D = 22,
  MODE_CIV_12 = 23,  // CI-V mode bytes 0x12 and 0x13 passed on by the emulation
  MODE_CIV_13 = 24,
};

// The radio type a driver addresses: the configured one, or 159 while a
// dispatcher sends to the second (transmit) radio of types 158 and 160.
// Drivers read this instead of the configuration for their bus address.
int Radio_GetAddressType();

// Blocking pause of the calling thread between two commands of one
// operation; the shared radio lock is released meanwhile.
void Radio_Pause(int ms);

// With command tracing on, the console line
// "[time][channel][<what>: not sent]" for a command a driver refuses to
// build (a frequency or argument its field cannot carry); printf-style.
void Driver_TraceNotSent(const char* format, ...) __attribute__((format(printf, 1, 2)));
