// Tests that run an outside program as a peer (rigctl, socat, xvfb-run,
// python3, the mail clients) skip when it is not installed. With KESTREL_REQUIRE_TOOLS=1 (set by
// .ci/run) a missing program fails the test instead, so a machine without it
// cannot pass for one that ran the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kestrel_test {

inline bool OnPath(const char *program) {
  const char *path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string p = path;
  for (size_t at = 0; at <= p.size();) {
    size_t end = p.find(':', at);
    if (end == std::string::npos) end = p.size();
    const std::string dir = end > at ? p.substr(at, end - at) : ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The programs of the list that are not on the PATH, blank-separated.
inline std::string MissingPrograms(std::initializer_list<const char *> programs) {
  std::string missing;
  for (const char *p : programs)
    if (!OnPath(p)) missing += (missing.empty() ? "" : " ") + std::string(p);
  return missing;
}

inline bool ToolsRequired() {
  const char *v = std::getenv("KESTREL_REQUIRE_TOOLS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace kestrel_test

// Skips (or, under KESTREL_REQUIRE_TOOLS=1, fails) the current test when one of
// the programs is missing. Use in a test body or a fixture's SetUp.
#define KESTREL_NEEDS_PROGRAMS(...)                                                                   \
  do {                                                                                                \
    const std::string kestrel_missing_ = kestrel_test::MissingPrograms({__VA_ARGS__});               \
    if (!kestrel_missing_.empty()) {                                                                  \
      if (kestrel_test::ToolsRequired())                                                              \
        FAIL() << "not installed: " << kestrel_missing_ << " (KESTREL_REQUIRE_TOOLS=1: run scripts/install-deps)"; \
      GTEST_SKIP() << "not installed: " << kestrel_missing_ << " (scripts/install-deps installs it)"; \
    }                                                                                                 \
  } while (0)
