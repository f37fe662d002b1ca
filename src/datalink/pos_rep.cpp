#include "datalink/pos_rep.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/gps.h"
#include "datalink/kml_writer.h"
#include "platform/folders.h"
#include "platform/script.h"

namespace {

constexpr const char *kDefaultViewer = "xdg-open";

// The table, the file and the viewer; used on the engine worker thread only
// (the path is set once before the engine starts).
struct PosRepState {
  PosRepStation stations[kPosRepStationCount];
  std::string folder;  // empty: the working folder when writing
  std::string name = "stations.kml";
  std::string path;
  std::string viewer = kDefaultViewer;
  long viewerPid = -1;
  bool writeFailing = false;  // reported once until a write succeeds
};
PosRepState g;

void CopyCut(char *to, size_t max, std::string_view from) {
  const size_t n = from.size() < max ? from.size() : max;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Digits with the hemisphere letter as the decimal point: "48N000000" is
// 48.0 north. A field of digits alone reads as 0; anything else is malformed.
bool ReadCoordinate(std::string_view f, char plus, char minus, double *out) {
  const char letters[2] = {plus, minus};
  const size_t at = f.find_first_of(std::string_view(letters, 2));
  if (at == std::string_view::npos) {
    if (!AllDigits(f)) return false;
    *out = 0;
    return true;
  }
  const std::string_view whole = f.substr(0, at), part = f.substr(at + 1);
  if (!AllDigits(whole) || !AllDigits(part) || whole.size() + part.size() == 0) return false;
  // Read as the decimal text it stands for, so it rounds as that text does.
  char number[24];
  const size_t n = whole.size() + 1 + part.size();
  if (n >= sizeof number) return false;
  std::memcpy(number, whole.data(), whole.size());
  number[whole.size()] = '.';
  std::memcpy(number + whole.size() + 1, part.data(), part.size());
  double v = 0;
  if (std::from_chars(number, number + n, v, std::chars_format::fixed).ec != std::errc()) return false;
  *out = f[at] == minus ? -v : v;
  return true;
}

// A whole number with an optional sign; trailing letters (the unit) ignored.
bool ReadAltitude(std::string_view f, double *out) {
  size_t i = 0;
  bool negative = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) negative = f[i++] == '-';
  long v = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) v = v * 10 + (f[i] - '0');
  for (; i < f.size(); ++i)
    if (!((f[i] >= 'A' && f[i] <= 'Z') || (f[i] >= 'a' && f[i] <= 'z'))) return false;
  *out = static_cast<double>(negative ? -v : v);
  return true;
}

// "YYYYMMDD", "YYYYMMDDZ" or "YYYYMMDDZhhmmss"; empty leaves all at -1.
bool ReadDateTime(std::string_view f, PosRepRecord *r) {
  r->year = r->month = r->day = r->hour = r->minute = r->second = -1;
  if (f.empty()) return true;
  if (f.size() < 8 || !AllDigits(f.substr(0, 8))) return false;
  if (f.size() > 8 && f[8] != 'Z') return false;
  if (f.size() != 8 && f.size() != 9 && f.size() != 15) return false;
  r->year = Digits(f.substr(0, 4));
  r->month = Digits(f.substr(4, 2));
  r->day = Digits(f.substr(6, 2));
  if (f.size() == 15) {
    if (!AllDigits(f.substr(9))) return false;
    r->hour = Digits(f.substr(9, 2));
    r->minute = Digits(f.substr(11, 2));
    r->second = Digits(f.substr(13, 2));
  }
  return true;
}

// The program to run, or empty when there is none.
std::string ViewerPath() {
  if (g.viewer.empty() || g.viewer.find('/') != std::string::npos) return g.viewer;
  const char *path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      const std::string candidate = Platform_JoinPath(std::string(dir), g.viewer);
      if (Platform_FileExists(candidate.c_str())) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::string();
}

bool DisplayExists() {
  const char *x = std::getenv("DISPLAY");
  const char *w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The file is complete and in place. One viewer request at a time: while
// the last is still running another would only stack up windows.
void AskViewer(const std::string &path) {
  if (!DisplayExists()) return;
  if (g.viewerPid > 0) {
    if (Platform_WaitScript(g.viewerPid, 0) < 0) return;
    g.viewerPid = -1;
  }
  const std::string viewer = ViewerPath();
  if (viewer.empty()) return;
  // The path travels as an argument of its own, never through a shell line.
  g.viewerPid = Platform_RunScript(viewer.c_str(), {path}, nullptr);
}

}  // namespace

bool PosRep_ReadReport(const char *text, const char *sender, PosRepRecord *out) {
  if (!text || !out || std::strncmp(text, "GPR*", 4) != 0) return false;
  *out = PosRepRecord{};
  CopyCut(out->sender, 15, sender ? std::string_view(sender).substr(0, 15) : std::string_view());
  std::string_view rest(text + 4);
  // The next field up to its '*'; false when the '*' is missing.
  auto next = [&rest](std::string_view *field) {
    const size_t star = rest.find('*');
    if (star == std::string_view::npos) return false;
    *field = rest.substr(0, star);
    rest.remove_prefix(star + 1);
    return true;
  };
  std::string_view f;
  // An over-long object or text is cut; an over-long number is no number.
  if (!next(&f)) return false;
  CopyCut(out->object, 15, f);
  for (char *c = out->object; *c; ++c)
    if (*c == '#') *c = '/';
  if (!next(&f) || f.size() > 9) return false;
  if (f.empty())
    out->latitude = 180;
  else if (!ReadCoordinate(f, 'N', 'S', &out->latitude))
    return false;
  if (!next(&f) || f.size() > 10) return false;
  if (f.empty())
    out->longitude = 180;
  else if (!ReadCoordinate(f, 'E', 'W', &out->longitude))
    return false;
  if (!next(&f) || f.size() > 7 || !ReadAltitude(f, &out->altitude)) return false;
  if (!next(&f) || !ReadDateTime(f, out)) return false;
  // The AMD may come padded with blanks to its last word.
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  CopyCut(out->text, 15, rest);
  return true;
}

int PosRep_StoreStation(const PosRepRecord &record) {
  int free = -1;
  for (int i = 0; i < kPosRepStationCount; ++i) {
    PosRepStation &s = g.stations[i];
    if (s.inUse && std::strncmp(s.record.sender, record.sender, sizeof record.sender) == 0) {
      s.record = record;
      return i;
    }
    if (!s.inUse && free < 0) free = i;
  }
  if (free < 0) return -1;
  g.stations[free].inUse = 1;
  g.stations[free].record = record;
  return free;
}

const PosRepStation *PosRep_Stations() { return g.stations; }

const char *PosRep_KmlPath() {
  std::string folder = g.folder;
  if (folder.empty() || folder[0] != '/') {
    const std::string here = Platform_WorkingFolder();
    folder = folder.empty() ? here : Platform_JoinPath(here, folder);
  }
  g.path = Platform_JoinPath(folder, g.name);
  return g.path.c_str();
}

int PosRep_WriteKml() {
  const std::string path = PosRep_KmlPath();
  if (Kml_WriteFile(path.c_str(), Kml_StationsDocument(g.stations, kPosRepStationCount)) != 0) {
    if (!g.writeFailing)
      Display_Print("ERROR Cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    g.writeFailing = true;
    return -1;
  }
  g.writeFailing = false;
  AskViewer(path);
  return 0;
}

void PosRep_Parse(const char *text, const char *sender) {
  if (Db_IsGoogleEarthEnabled() != 1) return;
  PosRepRecord r;
  if (!PosRep_ReadReport(text, sender, &r)) return;
  PosRep_StoreStation(r);
  PosRep_WriteKml();
}

void PosRep_ClearStations() {
  for (PosRepStation &s : g.stations) s.inUse = 0;
}

void PosRep_SetKmlPath(const char *folder, const char *name) {
  g.folder = folder ? folder : "";
  g.name = name && *name ? name : "stations.kml";
}

void PosRep_SetViewer(const char *script) { g.viewer = script ? script : ""; }

void PosRep_ResetForTest() {
  if (g.viewerPid > 0) Platform_WaitScript(g.viewerPid, 5000);
  g = PosRepState{};
}
