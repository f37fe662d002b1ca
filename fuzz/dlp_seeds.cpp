// Writes starting inputs for the data link fuzzer (format in dlp_input.h):
// a receiving exchange, a sending exchange and a broadcast, each a few
// frames long, so the fuzzer starts from the machines' main paths.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/dlp_input.h"

namespace {

using namespace dlp_fuzz;
using Bytes = std::vector<uint8_t>;

void Add(Bytes &v, std::initializer_list<int> b) {
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
}

// CONTROL op: kind byte (type - 1 | control mode << 2 | negotiation << 4 |
// address mode << 5), flags (source | link state << 1 | timeout << 3 | ack
// type << 6), then the field bytes in the fuzzer's reading order.
void Control(Bytes &v, int type, int mode, int addr18, int linkState, int ack, int frames, int id, int sizeWord,
             int next = 0, int rxNext = 0, int ackSeq = 0, int bits = 0xFF) {
  Add(v, {CONTROL, (type - 1) | (mode << 2) | (1 << 4) | (addr18 << 5), 1 | (linkState << 1) | (9 << 3) | (ack << 6),
          ackSeq});
  for (int i = 0; i < 8; ++i) Add(v, {bits});
  Add(v, {0, 3, 100, 0, frames, id, sizeWord & 0xFF, sizeWord >> 8, next & 0xFF, next >> 8, rxNext & 0xFF,
          rxNext >> 8, 2});
}

void Data(Bytes &v, int seq, int offset) {
  Add(v, {DATA, 100, 0, seq, offset & 0xFF, (offset >> 8) & 0xFF, 0, 3});
}

void Write(const char *dir, const char *name, const Bytes &v) {
  std::string path = std::string(dir) + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(v.data(), 1, v.size(), f);
  fclose(f);
}

}  // namespace

int main(int argc, char **argv) {
  const char *dir = argc > 1 ? argv[1] : ".";
  // Options: negotiate every series; frame size byte 99 gives 100 bytes.
  const Bytes header = {0x02, 99, 10, 0x66};

  Bytes rx = header;
  Add(rx, {0});                                  // nothing to send
  Control(rx, 3, 0, 1, 0, 0, 3, 1, 2000 / 1);    // announcement, 250 bytes
  Add(rx, {TICKS, 2, PLAYED});
  Add(rx, {RAW, 1, 0x5C});
  Data(rx, 3, 0);
  Data(rx, 2, 100);
  Data(rx, 1, 200);
  Add(rx, {LOST, TICKS, 2, PLAYED});
  Control(rx, 1, 0, 0, 2, 2, 0, 0, 0);           // ACK request
  Add(rx, {TICKS, 2, PLAYED, TICKS, 250});
  Write(dir, "receive", rx);

  Bytes tx = header;
  Add(tx, {1, 0xE8, 0x03, 0});                   // a message of 1001 bytes waits
  Add(tx, {TICKS, 62, PLAYED});
  Control(tx, 1, 0, 0, 1, 3, 0, 0, 0);           // herald
  Add(tx, {TICKS, 12, PLAYED});
  Control(tx, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0x55);  // DATA ACK, some bits
  Add(tx, {TICKS, 12, PLAYED});
  Control(tx, 1, 0, 0, 2, 3, 0, 0, 0);
  Add(tx, {TICKS, 12, PLAYED});
  Control(tx, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0, 1, 0xFF);
  Add(tx, {TICKS, 250, TICKS, 250, PLAYED});
  Write(dir, "send", tx);

  Bytes bc = header;
  Add(bc, {0});
  Control(bc, 4, 1, 1, 2, 0, 3, 2, 2400);        // broadcast announcement
  Data(bc, 3, 0);
  Data(bc, 2, 100);
  Data(bc, 1, 200);
  Add(bc, {LOST, SUBMIT, 0x10, 0x00, 3, 1, TICKS, 70, PLAYED, LIFE, 0, TICKS, 20});
  Write(dir, "broadcast", bc);
  return 0;
}
