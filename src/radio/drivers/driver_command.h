// A command that a text-protocol driver composes piece by piece (framing
// bytes, texts, decimal fields, printf-style numbers) before it is queued.
// It is bounded by a command slot, so no builder can write past one.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/encoders.h"

class DriverCommand {
 public:
  static constexpr int kMax = 49;  // the payload of one command slot

  DriverCommand& Byte(uint8_t b) {
    if (n_ < kMax)
      b_[n_++] = b;
    else
      ok_ = false;
    return *this;
  }
  DriverCommand& Text(const char* s) {
    while (*s) Byte(static_cast<uint8_t>(*s++));
    return *this;
  }
  // n decimal digits of v, leading zeros.
  DriverCommand& Decimal(uint32_t v, int n) {
    uint8_t d[10];
    DriverFrame_PutDecimal(d, v, n);
    for (int i = 0; i < n; ++i) Byte(d[i]);
    return *this;
  }
  DriverCommand& Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[kMax + 1];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0 || n > kMax) {
      ok_ = false;
      return *this;
    }
    return Text(text);
  }

  int Size() const { return n_; }
  const uint8_t* Data() const { return b_; }
  bool Ok() const { return ok_; }

  // Queues the command on the paced send path, built in the slot handed
  // over when there is one. A command that did not fit is not sent.
  void Send(uint8_t* slot = nullptr) const {
    if (!ok_ || n_ == 0) return;
    if (slot) {
      std::memcpy(slot, b_, static_cast<size_t>(n_));
      Radio_SendCommand(slot, n_);
    } else {
      Radio_SendCommand(b_, n_);
    }
  }

 private:
  uint8_t b_[kMax] = {};
  int n_ = 0;
  bool ok_ = true;
};
