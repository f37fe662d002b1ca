// A received file-transfer payload under arbitrary bytes: as it arrives (CRC,
// name and file all from the input), or built by the sender's own rules
// from a name and contents in the input, so that it passes the CRC and the
// name rules are what decide, in clear or enciphered with keys of the
// input. Checks beyond the sanitizers: a payload that passes is stored in
// download/ under its plain name with exactly its contents; nothing is
// written elsewhere, and never through a link planted in download/.
//
// Input: byte 0 switches (bit 0 the transfer cipher on, its 24 key bytes
// next; bit 1 build the payload: a name up to a NUL, then the contents;
// bit 2 a transfer reply instead of a file), then the bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/ftp.h"
#include "datalink/payload.h"
#include "datalink/transfer_cipher.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "file transfer fuzzer: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

std::string g_parent, g_station, g_fuzzFolder;
constexpr char kPlanted[] = "planted.txt";  // a link in download/ to a file outside

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Fail("no working folder", "");
  g_fuzzFolder = cwd;
  char tmpl[] = "/tmp/kestrel_ftp_fuzz_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("no work folder", tmpl);
  g_parent = tmpl;
  g_station = g_parent + "/station";
  if (mkdir(g_station.c_str(), 0700) != 0) Fail("no station folder", g_station);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_parent, ignored);
  });
  Db_ResetForTest();
  Db_SetDefaults();
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  Setup();
  if (chdir(g_station.c_str()) != 0) Fail("cannot enter", g_station);
  Display_ResetForTest();
  Ftp_ResetForTest();
  mkdir("download", 0755);
  if (symlink((g_parent + "/outside.txt").c_str(), (std::string("download/") + kPlanted).c_str()) != 0)
    Fail("cannot plant the link", kPlanted);

  const uint8_t sw = data[0];
  size_t at = 1;
  ConfigRecord *c = Db_GetConfig();
  c->transferCipherEnabled = sw & 1;
  std::memset(c->transferKeys, 0, sizeof c->transferKeys);
  if (sw & 1) {
    const size_t n = size - at < sizeof c->transferKeys ? size - at : sizeof c->transferKeys;
    std::memcpy(c->transferKeys, data + at, n);
    at += n;
  }
  std::vector<uint8_t> payload;
  std::string name, plain;
  std::vector<uint8_t> contents;
  bool built = false;
  if (sw & 4) {
    payload.push_back(PID_TRANSFER_REPLY);
    payload.insert(payload.end(), data + at, data + size);
  } else if (sw & 2) {
    const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(data + at, 0, size - at));
    const size_t nameEnd = nul ? size_t(nul - data) : size;
    name.assign(reinterpret_cast<const char *>(data + at), nameEnd - at);
    if (nameEnd < size) contents.assign(data + nameEnd + 1, data + size);
    built = Ftp_BuildPayload(name, contents.data(), contents.size(), &payload);
    if (built) {
      TransferCipher_Encrypt(c->transferCipherEnabled == 1, c->transferKeys, payload.data() + 1, payload.size() - 1);
      plain = Ftp_PlainName(name.c_str(), name.size());
    }
  } else {
    payload.push_back(PID_FILE_TRANSFER);
    payload.insert(payload.end(), data + at, data + size);
  }
  if (!payload.empty()) Payload_Receive(payload.data(), static_cast<int>(payload.size()));

  if (built && !plain.empty() && plain != kPlanted) {
    const std::string got = ReadFile("download/" + plain);
    if (got != std::string(contents.begin(), contents.end())) Fail("stored file differs", plain);
  }
  // Nothing beside the station folder, nothing in it but download/ and its files.
  for (const auto &e : std::filesystem::directory_iterator(g_parent))
    if (e.path().filename() != "station") Fail("written outside the station folder", e.path().string());
  for (const auto &e : std::filesystem::directory_iterator(g_station))
    if (e.path().filename() != "download") Fail("written beside download/", e.path().string());
  for (const auto &e : std::filesystem::directory_iterator("download"))
    if (e.is_directory()) Fail("a folder made in download/", e.path().string());

  std::error_code ignored;
  std::filesystem::remove_all("download", ignored);
  if (chdir(g_fuzzFolder.c_str()) != 0) Fail("cannot return to", g_fuzzFolder);
  return 0;
}
