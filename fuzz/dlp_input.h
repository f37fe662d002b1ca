// Input format of the data link fuzzer, shared with its seed writer. An
// input is a header and a list of operations on one fresh data link:
//   header: options (4 bytes), then whether a message waits to be sent
//   op 0 RAW n bytes...        bytes straight into the receive parser
//   op 1 CONTROL 12 bytes      a control frame with a good CRC, fields from
//                              the bytes, addressed to the link or not
//   op 2 DATA 6 bytes + data   a data frame with a good CRC
//   op 3 TICKS n               n x 10 ticks (n x 100 ms)
//   op 4 LOST                  the modem lost the signal
//   op 5 PLAYED                the transmission on air has ended
//   op 6 SUBMIT 4 bytes        a message to send
//   op 7 LIFE 1 byte           Reset, Stop, SetLinkAvailable or Configure
#pragma once
#include <cstddef>
#include <cstdint>

namespace dlp_fuzz {

enum Op : uint8_t { RAW = 0, CONTROL = 1, DATA = 2, TICKS = 3, LOST = 4, PLAYED = 5, SUBMIT = 6, LIFE = 7 };
constexpr int kOps = 8;

class Reader {
 public:
  Reader(const uint8_t *d, size_t n) : d_(d), n_(n) {}
  bool Empty() const { return i_ >= n_; }
  uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
  int Word() {
    const int lo = Byte();
    return lo | (Byte() << 8);
  }

 private:
  const uint8_t *d_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace dlp_fuzz
