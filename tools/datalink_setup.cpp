// Sets the data-transfer options of a station's "ALE.DAT" that the desktop's
// configuration dialogs set (110A modem options, FS-1052 options, transfer
// key, text compression), for stations run without them (test set-ups,
// headless installs):
//   datalink_setup DIR SETTING...
// SETTING, any number, in any order:
//   MODEM=OFF|LINKED|ALWAYS   when the 110A modem runs
//   MODE=ASYNC|FS1052         what it carries
//   RATE=KEYWORD              the asynchronous data rate (75NL .. 4800S)
//   COMPRESSION=ON|OFF        compressed text for acknowledged transfers
//   CIPHER=ON|OFF             enciphered file transfers
//   KEY                       the three transfer keys: 48 hexadecimal digits
//                             on standard input (never on the command line,
//                             never printed)
//   FS1052=a,b,...            the eleven FS-1052 options in the dialog's order
// DIR: the station's folder (ALE.DAT is made there when missing).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "folder_lock.h"
#include "platform/folders.h"

namespace {

int Usage() {
  std::fputs(
      "usage: datalink_setup DIR SETTING...\n"
      "  MODEM=OFF|LINKED|ALWAYS  MODE=ASYNC|FS1052  RATE=KEYWORD  COMPRESSION=ON|OFF\n"
      "  CIPHER=ON|OFF  KEY (48 hex digits on standard input)  FS1052=eleven,numbers,...\n",
      stderr);
  return 2;
}

int Fail(const std::string &what) {
  std::fprintf(stderr, "datalink_setup: %s\n", what.c_str());
  return 2;
}

// The keywords of the modem options' data-rate menu.
bool KnownRate(const std::string &k) {
  static const char *kRates[] = {"75NL", "75NS", "150L", "150S", "300L", "300S", "600L",
                                 "600S", "1200L", "1200S", "2400L", "2400S", "4800S"};
  for (const char *r : kRates)
    if (k == r) return true;
  return false;
}

bool OnOff(const std::string &v, int *out) {
  if (v == "ON") *out = 1;
  else if (v == "OFF") *out = 0;
  else return false;
  return true;
}

bool Bps(int v) { return v == 75 || v == 150 || v == 300 || v == 600 || v == 1200 || v == 2400; }

// The eleven options with the ranges the options dialog enforces.
bool ParseOptions(const std::string &v, int32_t out[11], std::string *why) {
  std::vector<long> n;
  size_t at = 0;
  while (at <= v.size()) {
    const size_t comma = v.find(',', at);
    const std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char *end = nullptr;
    const long x = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0') {
      *why = "FS1052= needs eleven numbers separated by commas";
      return false;
    }
    n.push_back(x);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (n.size() != 11) {
    *why = "FS1052= needs eleven numbers separated by commas";
    return false;
  }
  const struct {
    int index;
    long lo, hi;
    const char *name;
  } ranges[] = {{0, 0, 1, "immediate mode"},     {1, 0, 1, "negotiate every series"},
                {2, 0, 3, "ARQ control mode"},   {3, 56, 1023, "frame size"},
                {4, 1, 100, "retry count"},      {5, 0, 1, "trace"},
                {6, 1, 50, "broadcast transmissions"}, {7, 0, 13, "broadcast rate"},
                {8, 0, 11, "ARQ default rate"}};
  for (const auto &r : ranges)
    if (n[r.index] < r.lo || n[r.index] > r.hi) {
      *why = std::string(r.name) + " out of range " + std::to_string(r.lo) + ".." + std::to_string(r.hi);
      return false;
    }
  if (!Bps(static_cast<int>(n[9])) || !Bps(static_cast<int>(n[10])) || n[9] > n[10]) {
    *why = "ARQ minimum and maximum: 75, 150, 300, 600, 1200 or 2400 bps, minimum not above maximum";
    return false;
  }
  for (int i = 0; i < 11; ++i) out[i] = static_cast<int32_t>(n[i]);
  return true;
}

// 48 hex digits from stdin; false when not exactly 48.
bool ReadKeys(uint8_t keys[24]) {
  int digits = 0;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (std::isspace(c)) continue;
    if (!std::isxdigit(c) || digits == 48) return false;
    const int v = std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (digits % 2 == 0) keys[digits / 2] = static_cast<uint8_t>(v << 4);
    else keys[digits / 2] = static_cast<uint8_t>(keys[digits / 2] | v);
    ++digits;
  }
  return digits == 48;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  int modemEnable = -1, modemMode = -1, compression = -1, cipher = -1;
  std::string rate;
  bool key = false, options = false;
  int32_t dlp[11] = {};
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
    if (a == "KEY") {
      key = true;
    } else if (name == "MODEM") {
      modemEnable = value == "OFF" ? 0 : value == "LINKED" ? 1 : value == "ALWAYS" ? 2 : -1;
      if (modemEnable < 0) return Fail("MODEM= takes OFF, LINKED or ALWAYS");
    } else if (name == "MODE") {
      modemMode = value == "ASYNC" ? 0 : value == "FS1052" ? 1 : -1;
      if (modemMode < 0) return Fail("MODE= takes ASYNC or FS1052");
    } else if (name == "RATE") {
      if (!KnownRate(value)) return Fail("RATE= takes 75NL 75NS 150L 150S 300L 300S 600L 600S 1200L 1200S 2400L 2400S 4800S");
      rate = value;
    } else if (name == "COMPRESSION") {
      if (!OnOff(value, &compression)) return Fail("COMPRESSION= takes ON or OFF");
    } else if (name == "CIPHER") {
      if (!OnOff(value, &cipher)) return Fail("CIPHER= takes ON or OFF");
    } else if (name == "FS1052") {
      std::string why;
      if (!ParseOptions(value, dlp, &why)) return Fail(why);
      options = true;
    } else {
      return Usage();
    }
  }
  uint8_t keys[24] = {};
  if (key && !ReadKeys(keys)) return Fail("the keys must be 48 hexadecimal digits on standard input");
  if (Platform_SetWorkingFolder(argv[1]) != 0) {
    std::fprintf(stderr, "datalink_setup: cannot use folder %s\n", argv[1]);
    return 1;
  }
  // A running station would save its own database over this one.
  if (!Tool_LockStationFolder("datalink_setup", argv[1])) return 1;
  Db_Open();
  ConfigRecord *c = Db_GetConfig();
  if (modemEnable >= 0) c->modemEnable = modemEnable;
  if (modemMode >= 0) c->modemMode = modemMode;
  if (!rate.empty()) Db_SetModemDataRate(rate.c_str());
  if (compression >= 0) c->chatCompression = compression;
  if (cipher >= 0) c->transferCipherEnabled = cipher;
  if (options) std::memcpy(c->dlpOptions, dlp, sizeof c->dlpOptions);
  if (key) std::memcpy(c->transferKeys, keys, sizeof c->transferKeys);
  explicit_bzero(keys, sizeof keys);
  if (Db_Save() != 1) {
    std::fprintf(stderr, "datalink_setup: cannot write %s/ALE.DAT\n", argv[1]);
    return 1;
  }
  std::printf("data transfer settings stored%s\n", key ? " (keys loaded)" : "");
  return 0;
}
