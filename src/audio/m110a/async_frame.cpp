#include "audio/m110a/async_frame.h"

#include <memory>
#include <mutex>

#include "datalink/dlp_host.h"

namespace {
constexpr uint8_t kEom[4] = {0x4B, 0x65, 0xA5, 0xB2};

struct BitPacker {
  std::vector<uint8_t> &out;
  int used = 0;  // bits in the current (last) byte
  void Bit(int b) {
    if (used == 0) out.push_back(0);
    if (b) out.back() |= static_cast<uint8_t>(0x80u >> used);
    used = (used + 1) & 7;
  }
};
}  // namespace

int AsyncFrame_PackedLength(int n) { return 2 + (10 * n + 32) / 8; }

int AsyncFrame_Pack(const uint8_t *bytes, int length, std::vector<uint8_t> &out) {
  if (length < 0 || length > kAsyncFrameMaxMessage || (length > 0 && !bytes)) return -1;
  out.clear();
  out.reserve(AsyncFrame_PackedLength(length));
  out.push_back(0xFF);
  BitPacker p{out};
  for (int i = 0; i < length; ++i) {
    p.Bit(0);
    for (int b = 0; b < 8; ++b) p.Bit((bytes[i] >> b) & 1);
    p.Bit(1);
  }
  for (uint8_t e : kEom)
    for (int b = 7; b >= 0; --b) p.Bit((e >> b) & 1);
  if (p.used == 0) out.push_back(0x00);  // the bits ended on a byte boundary
  return static_cast<int>(out.size());
}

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
