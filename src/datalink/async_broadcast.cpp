#include "datalink/async_broadcast.h"

#include <memory>
#include <mutex>
#include <vector>

#include "audio/m110a/async_frame.h"
#include "datalink/dlp_host.h"

int AsyncFrame_Send(const uint8_t *bytes, int length) {
  // The transmit thread reads the stream after this returns: keep the last
  // few streams alive instead of one static buffer a second send would
  // overwrite. Transmissions run one at a time and last over a second each.
  static std::mutex lock;
  static std::unique_ptr<std::vector<uint8_t>> ring[4];
  static int next = 0;
  std::vector<uint8_t> *buf;
  {
    std::lock_guard<std::mutex> g(lock);
    ring[next] = std::make_unique<std::vector<uint8_t>>();
    buf = ring[next].get();
    next = (next + 1) % 4;
  }
  if (AsyncFrame_Pack(bytes, length, *buf) < 0) return -1;
  DlpHost_StartTransmitThread(buf->data(), static_cast<int>(buf->size()));
  return 0;
}
