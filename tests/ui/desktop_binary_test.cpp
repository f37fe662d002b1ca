// The release build runs the desktop program on a virtual display; the
// address-sanitizer build leaves it out (the X libraries it loads are not
// instrumented).
#if defined(KESTREL_HAVE_QT) && !defined(__SANITIZE_ADDRESS__)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../required_tools.h"

namespace {
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long long ModifiedNs(const std::string &path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// The real program on a virtual display: it opens its window (it does not
// fall back to the console) and a SIGTERM closes it with the normal
// shutdown, which saves the database.
TEST(DesktopBinary, OpensTheWindowAndShutsDownInOrderOnSigterm) {
  KESTREL_NEEDS_PROGRAMS("xvfb-run");
  const std::string kestrel = std::string(KESTREL_BINARY_DIR) + "/kestrel";
  char pattern[] = "/tmp/kestrel_desktop_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string sim = " --audio-in sim --audio-out sim";
  // A first run on the console makes the database, so no prompt waits.
  const std::string first = "'" + kestrel + "' --headless --dir '" + dir + "'" + sim + " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(first.c_str()), 0);
  const std::string db = dir + "/ALE.DAT";
  const long long before = ModifiedNs(db);
  ASSERT_GT(before, 0);
  const std::string err = dir + "/stderr.txt";
  const std::string run = "cd '" + dir + "' && timeout 120 xvfb-run -a -n 107 sh -c \"'" + kestrel + "' --dir '" + dir + "'" +
                          sim + " 2>'" + err + "' & pid=\\$!; sleep 3; kill -TERM \\$pid; wait \\$pid\" >/dev/null 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << run;
  EXPECT_EQ(ReadFile(err).find("running headless"), std::string::npos) << ReadFile(err);
  EXPECT_GT(ModifiedNs(db), before);  // saved at exit
  std::filesystem::remove_all(dir);
}
// A first start shows the own-address prompt; SIGTERM while it is open
// closes it and the window, and the station shuts down in order and saves.
TEST(DesktopBinary, SigtermWithTheFirstRunPromptOpenShutsDown) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the desktop program is run by the release build";
#endif
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed: the desktop program is not run";
  const std::string kestrel = std::string(KESTREL_BINARY_DIR) + "/kestrel";
  char pattern[] = "/tmp/kestrel_firstcontact_desktop_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string err = dir + "/stderr.txt";
  // No ALE.DAT: the prompt opens and waits for an answer that never comes.
  // A station that ignored the signal would be killed by timeout (status 124).
  const std::string run = "cd '" + dir + "' && timeout 40 xvfb-run -a -n 108 sh -c \"'" + kestrel + "' --dir '" + dir +
                          "' --audio-in sim --audio-out sim --port 1=none 2>'" + err +
                          "' & pid=\\$!; sleep 3; kill -TERM \\$pid; wait \\$pid\" >/dev/null 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << run << "\n" << ReadFile(err);
  EXPECT_EQ(ReadFile(err).find("running headless"), std::string::npos) << ReadFile(err);
  EXPECT_GT(ModifiedNs(dir + "/ALE.DAT"), 0);  // saved at exit
  std::filesystem::remove_all(dir);
}
// A display that is named but cannot be reached: the probe (the program
// started again on its own) fails, and the station runs on the console.
TEST(DesktopBinary, UnreachableDisplayFallsBackToTheConsole) {
  const std::string kestrel = std::string(KESTREL_BINARY_DIR) + "/kestrel";
  char pattern[] = "/tmp/kestrel_runtime_probe_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string err = dir + "/stderr.txt", out = dir + "/stdout.txt";
  // No X server listens on display 97 (its socket is checked first), and no
  // platform chosen by the environment (the tests may have set "offscreen").
  struct stat st {};
  ASSERT_NE(stat("/tmp/.X11-unix/X97", &st), 0) << "display :97 exists here";
  const std::string run = "cd '" + dir + "' && printf 'ADD OWN K1ABC\\nOWN\\nEXIT\\n' | env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97 " +
                          "timeout 60 '" + kestrel + "' --dir '" + dir +
                          "' --audio-in sim --audio-out sim --port 1=none >'" + out + "' 2>'" + err + "'";
  EXPECT_EQ(std::system(run.c_str()), 0) << run << "\n" << ReadFile(err);
  EXPECT_NE(ReadFile(err).find("kestrel: no desktop display available; running headless"), std::string::npos)
      << ReadFile(err);
  EXPECT_NE(ReadFile(out).find("00 K1ABC"), std::string::npos) << ReadFile(out);
  std::filesystem::remove_all(dir);
}
}  // namespace
#endif
