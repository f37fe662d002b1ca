// Sets fields of the configuration in a station's "ALE.DAT", for stations run
// without the desktop dialogs (headless installs, test set-ups): the GPS
// port, the position report settings and the rest of the record.
//   config_set DIR NAME=VALUE...
// DIR: the station's folder (ALE.DAT is made there when missing). NAME: the
// field's accessor name (GpsPort, GpsPortEnabled, PosReportObject,
// GoogleEarthEnabled, ...); VALUE: a whole number, or a text for text fields
// (cut to the field's length). Fields that hold a value the station has a
// rule for take it as the console does: RemotePort a port (1 to 65535),
// ListenAddress a dotted IPv4 address, PosReportAddress an address. "config_set DIR --list" prints the names.
// A station running in the folder holds its lock: config_set then stops
// and changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "core/value_rules.h"
#include "folder_lock.h"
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

// Fields whose value follows one of the station's rules: read by the rule,
// stored as the station stores it, refused with the rule's words.
struct RuledField {
  const char *name;
  ValueRule rule;
  bool (*store)(const char *text);
  const char *kind;  // as --list shows it
};
bool StorePort(const char *text) {
  int port = 0;
  if (!Rule_TakePort(text, &port)) return false;
  Db_SetRemotePortNumber(port);
  return true;
}
bool StoreListenAddress(const char *text) {
  uint8_t bytes[4];
  if (!Rule_TakeIpv4(text, bytes)) return false;
  Db_SetListenAddressBytes(bytes);
  return true;
}
template <void (*Set)(const char *)>
bool StoreAddress(const char *text) {
  std::string address;
  if (!Rule_TakeAddress(text, &address)) return false;
  Set(address.c_str());
  return true;
}
const RuledField kRuled[] = {
    {"RemotePort", RULE_PORT, StorePort, "port"},
    {"ListenAddress", RULE_IPV4, StoreListenAddress, "IPv4 address"},
    {"PosReportAddress", RULE_ADDRESS, StoreAddress<Db_SetPosReportAddress>, "address"},
};

const RuledField *FindRuled(const std::string &name) {
  for (const RuledField &f : kRuled)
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
    for (const Field &f : kFields) {
      const RuledField *r = FindRuled(f.name);
      std::printf("%s%s%s%s\n", f.name, r ? " (" : f.setText ? " (text)" : "", r ? r->kind : "", r ? ")" : "");
    }
    return 0;
  }
  // Every setting is checked before the file is touched.
  for (int i = 2; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    if (!eq) {
      std::fprintf(stderr, "config_set: %s: expected NAME=VALUE (config_set DIR --list names them)\n", argv[i]);
      return 2;
    }
    const std::string name(argv[i], static_cast<size_t>(eq - argv[i]));
    if (const RuledField *r = FindRuled(name)) {
      // Checked on a scratch record: the folder is not read yet.
      if (!r->store(eq + 1)) {
        std::fprintf(stderr, "config_set: %s: %s\n", argv[i], Rule_Text(r->rule));
        return 2;
      }
      continue;
    }
    const Field *f = Find(name);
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
  // A running station would save its own database over this one.
  if (!Tool_LockStationFolder("config_set", argv[1])) return 1;
  Db_Open();
  for (int i = 2; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    const std::string name(argv[i], static_cast<size_t>(eq - argv[i]));
    if (const RuledField *r = FindRuled(name)) {
      r->store(eq + 1);
      continue;
    }
    const Field *f = Find(name);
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
