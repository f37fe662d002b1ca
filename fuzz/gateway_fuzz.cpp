// The TCP gateways under arbitrary client bytes: the first input byte picks
// the remote-control lines, the SMTP session or the POP3 session, the rest is
// what the client sends. Every reply must be one the protocol knows, end its
// lines properly, and the state must stay within its bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/mail_route.h"
#include "datalink/pop3.h"
#include "datalink/remote.h"
#include "datalink/smtp.h"

namespace {

void Fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "gateway fuzz: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

size_t g_longestMmiLine = 0;
std::string g_workFolder;  // the gateway's files go here, not into the fuzzer's folder
std::string g_fuzzFolder;

// The sessions work relative to the working folder; the fuzzer's own paths
// (corpus, artifacts) are relative to its folder, so each run goes there and back.
void EnterWorkFolder() {
  if (chdir(g_workFolder.c_str()) != 0) Fail("cannot enter", g_workFolder);
}
void LeaveWorkFolder() {
  if (chdir(g_fuzzFolder.c_str()) != 0) Fail("cannot return to", g_fuzzFolder);
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Fail("no working folder", "");
  g_fuzzFolder = cwd;
  char tmpl[] = "/tmp/kestrel_gateway_fuzz_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("no work folder", tmpl);
  g_workFolder = tmpl;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_workFolder, ignored);
  });
  EnterWorkFolder();
  mkdir("email", 0700);
  FILE *f = std::fopen(kMailRouteFile, "w");
  if (f == nullptr) Fail("no route file", kMailRouteFile);
  std::fputs("hq.net ALPHA\n*.* BRAVO\n", f);
  std::fclose(f);
  LeaveWorkFolder();
  Db_SetDefaults();
  RemoteHooks h;
  h.executeLine = [](char *line) {
    const size_t n = std::strlen(line);
    if (n > g_longestMmiLine) g_longestMmiLine = n;
  };
  h.callAddress = [](const char *a, const char *amd) {
    if (!AleUtil_AddressValid(a)) Fail("call to an invalid address", a);
    if (std::strlen(amd) > kRemoteAmdChars) Fail("AMD too long", amd);
    return 1;
  };
  h.callOne = [](const char *, const char *amd) {
    if (std::strlen(amd) > kRemoteAmdChars) Fail("AMD too long", amd);
    return 1;
  };
  h.clearAddress = [](const char *, const char *) { return 1; };
  h.isLinkedAndQuiet = [] { return 0; };
  h.setTerminatorThisIs = [] {};
  h.setTerminatorThisWas = [] {};
  h.openCatPort = [](int port) {
    if (port < 1 || port > 255) Fail("port out of range", std::to_string(port));
    return 0;
  };
  Remote_SetHooks(h);
}

void Remote(const char *bytes, size_t size) {
  RemoteLineReader reader;
  reader.Feed(bytes, size, [](const std::string &line) {
    if (line.size() > kRemoteLineChars) Fail("line too long", line);
    if (line.empty()) return;
    const std::string reply = Remote_ParseCommand(line);
    // An unknown verb is answered with the bare text: nothing of the line
    // itself reaches the client's protocol.
    if (reply == "OK\n" || reply == "ERROR\n" || reply == "READY\n" || reply == "ERROR Command not supported:\n")
      return;
    Fail("unknown reply", reply);
  });
  if (g_longestMmiLine > kRemoteLineChars - 3) Fail("MMI line too long", std::to_string(g_longestMmiLine));
  const std::string amd = Remote_GetPendingAmd();
  if (amd.size() > kRemoteAmdChars) Fail("pending AMD too long", amd);
  for (char c : amd)
    if (!AleUtil_IsExtendedChar(static_cast<unsigned char>(c))) Fail("pending AMD character", amd);
}

// Each reply line ends with CR LF and starts with a three-digit code.
void CheckSmtpReplies(const std::string &replies) {
  size_t start = 0;
  while (start < replies.size()) {
    const size_t end = replies.find("\r\n", start);
    if (end == std::string::npos) Fail("SMTP reply without CR LF", replies);
    const std::string line = replies.substr(start, end - start);
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
      Fail("SMTP reply without a code", line);
    start = end + 2;
  }
}

void Smtp(const char *bytes, size_t size) {
  SmtpLimits limits;
  limits.maxMailBytes = 512;
  limits.maxMailFiles = 8;
  SmtpSession s(limits);
  CheckSmtpReplies(s.Greet());
  // In pieces of varying length, as a network delivers them.
  size_t at = 0;
  bool quit = false;
  while (at < size && !quit) {
    const size_t n = 1 + (static_cast<unsigned char>(bytes[at]) % 97);
    const size_t take = n < size - at ? n : size - at;
    CheckSmtpReplies(s.Feed(bytes + at, take, &quit));
    at += take;
  }
  s.Abort();
  if (Smtp_CountMailFiles() > limits.maxMailFiles) Fail("more mail files than the cap", "");
}

void Pop3(const char *bytes, size_t size) {
  Pop3Session s;
  s.Greet();
  bool quit = false;
  const std::string replies = s.Feed(bytes, size, &quit);
  if (s.LoggedIn()) Fail("logged in without an account", "");
  size_t start = 0;
  while (start < replies.size()) {
    const size_t end = replies.find("\r\n", start);
    if (end == std::string::npos) Fail("POP3 reply without CR LF", replies);
    const std::string line = replies.substr(start, end - start);
    if (line.rfind("+OK", 0) != 0 && line.rfind("-ERR", 0) != 0) Fail("POP3 reply", line);
    start = end + 2;
    if (line != "+OK Capability list follows") continue;
    // The one list open before a login: capability names up to the lone dot.
    for (;;) {
      const size_t next = replies.find("\r\n", start);
      if (next == std::string::npos) Fail("POP3 list without its end", replies);
      const std::string item = replies.substr(start, next - start);
      start = next + 2;
      if (item == ".") break;
      if (item.empty() || item.size() > 40 || item.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789 ") != std::string::npos)
        Fail("POP3 capability", item);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  Setup();
  Display_TakeTexts(nullptr, nullptr);  // the sessions print what they receive
  const char *bytes = reinterpret_cast<const char *>(data + 1);
  EnterWorkFolder();
  switch (data[0] % 3) {
    case 0: Remote(bytes, size - 1); break;
    case 1: Smtp(bytes, size - 1); break;
    default: Pop3(bytes, size - 1); break;
  }
  LeaveWorkFolder();
  return 0;
}
