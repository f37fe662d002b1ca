// Sets fields of the configuration in a station's "ALE.DAT", for stations run
// without the desktop dialogs (headless installs, test set-ups): the GPS
// port, the position report settings and the rest of the record.
//   config_set DIR NAME=VALUE...
// DIR: the station's folder (ALE.DAT is made there when missing). NAME: the
// field's accessor name (GpsPort, GpsPortEnabled, PosReportObject,
// GoogleEarthEnabled, ...); VALUE: a whole number, or a text for text fields
// (cut to the field's length). "config_set DIR --list" prints the names.
// Run it while the station is stopped: a running station saves over it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "platform/folders.h"

namespace {

struct Field {
  const char *name;
  void (*setNumber)(int);
  void (*setText)(const char *);
};

#define CS_INT(Name, field) {#Name, Db_Set##Name, nullptr},
#define CS_NONE(Name, field)
#define CS_SWITCH(Is, Stem, field) {#Is, Db_Set##Is, nullptr},
#define CS_TEXT(Name, field, max) {#Name, nullptr, Db_Set##Name},
const Field kFields[] = {
    DB_CONFIG_FIELDS(CS_INT, CS_NONE, CS_INT, CS_SWITCH, CS_TEXT, CS_NONE)};
#undef CS_INT
#undef CS_NONE
#undef CS_SWITCH
#undef CS_TEXT

int Usage() {
  std::fputs("usage: config_set DIR NAME=VALUE...   (config_set DIR --list for the names)\n", stderr);
  return 2;
}

const Field *Find(const std::string &name) {
  for (const Field &f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

bool ReadInt(const char *text, int *out) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  if (argc == 3 && std::strcmp(argv[2], "--list") == 0) {
    for (const Field &f : kFields) std::printf("%s%s\n", f.name, f.setText ? " (text)" : "");
    return 0;
  }
  // Every setting is checked before the file is touched.
  for (int i = 2; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    const Field *f = eq ? Find(std::string(argv[i], static_cast<size_t>(eq - argv[i]))) : nullptr;
    int v;
    if (!f || (f->setNumber && !ReadInt(eq + 1, &v))) {
      std::fprintf(stderr, "config_set: %s: %s\n", argv[i],
                   f ? "the value must be a whole number" : "no such setting");
      return 2;
    }
  }
  if (Platform_SetWorkingFolder(argv[1]) != 0) {
    std::fprintf(stderr, "config_set: cannot use folder %s\n", argv[1]);
    return 1;
  }
  Db_Open();
  for (int i = 2; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    const Field *f = Find(std::string(argv[i], static_cast<size_t>(eq - argv[i])));
    int v = 0;
    if (f->setNumber && ReadInt(eq + 1, &v)) f->setNumber(v);
    if (f->setText) f->setText(eq + 1);
  }
  if (Db_Save() != 1) {
    std::fprintf(stderr, "config_set: cannot save ALE.DAT in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
