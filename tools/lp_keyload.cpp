// Loads a linking-protection key into one of the five key slots of a
// station's "ALE.DAT", for stations run without the desktop dialogs (test
// set-ups, headless installs). The key is read from standard input, never
// from the command line, so it does not show in process listings; it is
// never printed.
//   lp_keyload DIR SLOT LEVEL... < keyfile
// DIR: the station's folder (ALE.DAT is made there when missing); SLOT: 0..4;
// LEVEL: AL0 to AL4, the levels the key serves; keyfile: the 56-bit key as
// 14 hexadecimal digits (spaces and a line end allowed).
// "lp_keyload DIR SLOT OFF" frees the slot.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "folder_lock.h"
#include "platform/folders.h"

namespace {

int Usage() {
  std::fputs("usage: lp_keyload DIR SLOT LEVEL... < keyfile   (LEVEL: AL0..AL4; or OFF)\n", stderr);
  return 2;
}

// 14 hex digits from stdin into the slot's two words; 0 when not exactly 14.
int ReadKey(uint32_t *high, uint32_t *low) {
  uint64_t key = 0;
  int digits = 0;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (std::isspace(c)) continue;
    if (!std::isxdigit(c) || digits == 14) return 0;
    key = (key << 4) | static_cast<uint64_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    ++digits;
  }
  if (digits != 14) return 0;
  *high = static_cast<uint32_t>(key >> 32);  // 24 bits
  *low = static_cast<uint32_t>(key);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return Usage();
  char *end = nullptr;
  const long slot = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || slot < 0 || slot > 4) return Usage();
  const bool off = argc == 4 && std::strcmp(argv[3], "OFF") == 0;
  int levels = 0;
  for (int i = 3; i < argc && !off; ++i) {
    const char *w = argv[i];
    if (std::strlen(w) != 3 || std::strncmp(w, "AL", 2) != 0 || w[2] < '0' || w[2] > '4') return Usage();
    levels |= 1 << (w[2] - '0');
  }
  uint32_t high = 0, low = 0;
  if (!off && !ReadKey(&high, &low)) {
    std::fputs("lp_keyload: the key must be 14 hexadecimal digits on standard input\n", stderr);
    return 2;
  }
  if (Platform_SetWorkingFolder(argv[1]) != 0) {
    std::fprintf(stderr, "lp_keyload: cannot use folder %s\n", argv[1]);
    return 1;
  }
  if (!Tool_LockStationFolder("lp_keyload", argv[1])) return 1;
  Db_Open();
  LpKeySlot *k = Db_GetLpKey(static_cast<int>(slot));
  if (off) {
    // As a fresh database holds an unused slot.
    *k = LpKeySlot{};
    k->levels = 1;
  } else {
    k->keyHigh = static_cast<int32_t>(high);
    k->keyLow = static_cast<int32_t>(low);
    k->levels = levels;
    k->inUse = 1;
  }
  if (Db_Save() != 1) return 1;
  std::printf("key slot %ld %s\n", slot, off ? "freed" : "loaded");
  return 0;
}
