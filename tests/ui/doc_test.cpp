/*
 * Checks that CALEDoc writes the event text to a file behind a length record and reads it back
 * unchanged, and that a load which fails returns -1 and leaves the text alone. The texts live in
 * the display module, not in the document, so the tests fill and compare them there and reset the
 * display before and after.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/display/display.h"
#include "ui/docview/ale_views.h"

namespace {
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// mkstemp creates the file as well as the name, so an empty file is left behind for the caller to
// overwrite and remove.
std::string TempPath() {
  char pattern[] = "/tmp/kestrel_doc_XXXXXX";
  const int fd = mkstemp(pattern);
  close(fd);
  return pattern;
}

struct StoredCase {
  size_t length;
  std::string prefix;  // the length record, worked out by hand
};

TEST(AleDoc, StoresTheEventTextAsALengthPrefixedRecord) {
  // Lengths up to 254 take one byte. From 255 a byte FF is followed by two bytes, low byte first:
  // 300 is 0x012C, hence FF 2C 01. As FFFF there marks the next size up, 65535 needs four more
  // bytes. The explicit counts keep the zero bytes in the strings.
  const StoredCase cases[] = {
      {3, std::string("\x03", 1)},
      {254, std::string("\xFE", 1)},
      {255, std::string("\xFF\xFF\x00", 3)},
      {300, std::string("\xFF\x2C\x01", 3)},
      {65534, std::string("\xFF\xFE\xFF", 3)},
      {65535, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7)},
  };
  for (const StoredCase &k : cases) {
    SCOPED_TRACE(k.length);
    Display_ResetForTest();
    const std::string text(k.length, 'E');
    Display_PrintAppend("%s", text.c_str());
    CALEDoc doc;
    const std::string path = TempPath();
    ASSERT_EQ(doc.StoreEventText(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), k.prefix + text);
    // Loading it back replaces the event text and leaves the data text.
    Display_PrintData("data stays\n");
    // Changes the event text first, so the comparison below passes only if the load really brought
    // the stored text back.
    Display_Print("replaced\n");
    ASSERT_EQ(doc.LoadEventText(path.c_str()), 0);
    EXPECT_EQ(Display_GetEventText(), text);
    EXPECT_EQ(Display_GetDataText(), "data stays\n");
    std::filesystem::remove(path);
    std::string drop;
    Display_TakeTexts(&drop, &drop);
  }
  Display_ResetForTest();
}

TEST(AleDoc, AShortOrMissingFileChangesNothing) {
  Display_ResetForTest();
  Display_Print("kept\n");
  CALEDoc doc;
  const std::string path = TempPath();
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the \x escape.
  WriteFile(path, std::string("\x05" "abc", 4));  // says five, holds three
  EXPECT_EQ(doc.LoadEventText(path.c_str()), -1);
  WriteFile(path, std::string("\xFF\x10", 2));  // cut inside the length
  EXPECT_EQ(doc.LoadEventText(path.c_str()), -1);
  EXPECT_EQ(doc.LoadEventText("/nonexistent/kestrel/doc"), -1);
  EXPECT_EQ(Display_GetEventText(), "kept\n");
  std::filesystem::remove(path);
  std::string drop;
  Display_TakeTexts(&drop, &drop);
  Display_ResetForTest();
}
}  // namespace
#endif
