/*
 * Keeps the event text on disk as length-prefixed records and shows the event and data texts in
 * two views with right-button menus. The document holds no text itself: it fetches a copy from the
 * display module to save, and prints a loaded record back into that module. The event view's
 * sounding items write one mode in the configuration record and read it back for their check
 * marks. Each view publishes itself in a global pointer while it exists.
 */
#include "ui/docview/ale_views.h"

#ifdef KESTREL_HAVE_QT
#include <cstdint>
#include <cstdio>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/log.h"

CALEView *g_pAleView = nullptr;
DataView *g_pDataView = nullptr;

namespace {
// The last number is the nesting level: the four level 1 items sit under "Sounding", which has id
// 0 and so no command of its own.
const fw::MenuSpec kEventMenu[] = {
    {ID_POPUP_COPY, "Copy", 0},
    {0, "Sounding", 0},
    {ID_POPUP_NO_SOUNDING, "No Sounding", 1},
    {ID_POPUP_THIS_WAS_SOUNDING, "This Was Sounding", 1},
    {ID_POPUP_THIS_IS_SOUNDING, "This Is Sounding", 1},
    {ID_POPUP_REPORT_SOUNDING, "Report Sounding", 1},
    {ID_POPUP_MANUAL_SOUND, "Manual Sound", 0},
    {ID_POPUP_RAPID_CALL, "Rapid Call", 0},
};
const fw::MenuSpec kDataMenu[] = {
    {ID_POPUP_COPY, "Copy", 0},
};

// The archive's string record: a length of up to 254 in one byte, else 0xFF
// and 16 bits, else 0xFFFF and 32 bits (little-endian), then the characters.
void PutLength(std::FILE *f, size_t n) {
  // A length of 254 is the single byte FE, 300 becomes FF 2C 01, and 65535 already takes the
  // 32-bit form because FFFF is the marker.
  if (n < 0xFF) {
    std::fputc(static_cast<int>(n), f);
  } else if (n < 0xFFFF) {
    std::fputc(0xFF, f);
    std::fputc(static_cast<int>(n & 0xFF), f);
    std::fputc(static_cast<int>(n >> 8), f);
  } else {
    const uint32_t v = static_cast<uint32_t>(n);
    const unsigned char b[6] = {0xFF, 0xFF, 0xFF, static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16)};
    std::fwrite(b, 1, 6, f);
    std::fputc(static_cast<int>(v >> 24), f);
  }
}

// Mirrors PutLength; false means the file ended inside the prefix, and *n is then left unset.
bool GetLength(std::FILE *f, size_t *n) {
  unsigned char b[4];
  if (std::fread(b, 1, 1, f) != 1) return false;
  if (b[0] != 0xFF) { *n = b[0]; return true; }
  if (std::fread(b, 1, 2, f) != 2) return false;
  if (b[0] != 0xFF || b[1] != 0xFF) { *n = static_cast<size_t>(b[0] | (b[1] << 8)); return true; }
  if (std::fread(b, 1, 4, f) != 4) return false;
  *n = static_cast<size_t>(b[0]) | (static_cast<size_t>(b[1]) << 8) | (static_cast<size_t>(b[2]) << 16) |
       (static_cast<size_t>(b[3]) << 24);
  return true;
}

// A text file larger than this is no event text of ours.
constexpr size_t kMaxStoredText = 64u << 20;

void SetSoundingMode(int mode) { Db_GetConfig()->soundingMode = mode; }
bool SoundingIs(int mode) { return Db_GetConfig()->soundingMode == mode; }
}  // namespace

CALEDoc::CALEDoc() = default;

CALEDoc::~CALEDoc() { Display_WriteLogsAtExit(); }

std::string CALEDoc::EventText() const { return Display_GetEventText(); }
std::string CALEDoc::DataText() const { return Display_GetDataText(); }

int CALEDoc::StoreEventText(const char *path) const {
  std::FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return -1;
  // One copy serves both the prefix and the body, so they agree even if other threads add events
  // meanwhile.
  const std::string text = EventText();
  PutLength(f, text.size());
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so the file is closed even after a short write; it also reports
  // buffered data that could not be flushed.
  return std::fclose(f) == 0 && ok ? 0 : -1;
}

int CALEDoc::LoadEventText(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  size_t n = 0;
  std::string text;
  // The limit is tested before the resize, so a damaged prefix cannot ask for gigabytes.
  bool ok = GetLength(f, &n) && n <= kMaxStoredText;
  if (ok) {
    text.resize(n);
    ok = std::fread(text.data(), 1, n, f) == n;
  }
  std::fclose(f);
  // Up to here the current event text is untouched, so a failed load loses nothing.
  if (!ok) return -1;
  // The stored text takes the place of the event text; the data text stays.
  std::string old;
  Display_TakeTexts(&old, nullptr);
  // Printed through "%s" because the stored text may itself contain percent signs.
  Display_Print("%s", text.c_str());
  return 0;
}

CALEView::CALEView(QWidget *parent, CALEDoc *doc, fw::CommandRouter *frame)
    : fw::TextView(parent, frame), doc_(doc) {
  g_pAleView = this;
  setObjectName("eventView");
  SetMenu(kEventMenu, static_cast<int>(sizeof kEventMenu / sizeof kEventMenu[0]));
  fw::CommandRouter &c = Commands();
  c.On(ID_POPUP_COPY, [this] { CopySelection(); });
  c.On(ID_EDIT_COPY, [this] { CopySelection(); });
  c.On(ID_POPUP_NO_SOUNDING, [] { SetSoundingMode(0); }, nullptr, [] { return SoundingIs(0) ? 1 : 0; });
  c.On(ID_POPUP_THIS_WAS_SOUNDING, [] { SetSoundingMode(1); }, nullptr, [] { return SoundingIs(1) ? 1 : 0; });
  c.On(ID_POPUP_THIS_IS_SOUNDING, [] { SetSoundingMode(2); }, nullptr, [] { return SoundingIs(2) ? 1 : 0; });
  c.On(ID_POPUP_REPORT_SOUNDING, [] { SetSoundingMode(3); }, nullptr, [] { return SoundingIs(3) ? 1 : 0; });
}

CALEView::~CALEView() {
  // A view created later may have taken over the pointer, which must then survive this one.
  if (g_pAleView == this) g_pAleView = nullptr;
}

DataView::DataView(QWidget *parent, fw::CommandRouter *frame) : fw::TextView(parent, frame) {
  g_pDataView = this;
  setObjectName("dataView");
  SetMenu(kDataMenu, 1);
  Commands().On(ID_POPUP_COPY, [this] { CopySelection(); });
}

DataView::~DataView() {
  if (g_pDataView == this) g_pDataView = nullptr;
}
#endif
