// Command files, macros, help topics and the QRG dump.
#include "station/mmi/command_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "platform/folders.h"
#include "station/engine.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_help.h"
#include "station/mmi/mmi_line.h"
#include "station/stop_signals.h"

// How many command files this thread is inside; lines read from a file run
// with it above 0 (the interpreter tells the sources apart by it).
thread_local int commandFileDepth = 0;
thread_local int noWaitDepth = 0;

CommandFileNoWaitScope::CommandFileNoWaitScope() { ++noWaitDepth; }
CommandFileNoWaitScope::~CommandFileNoWaitScope() { --noWaitDepth; }

thread_local CommandFileProgressScope::Report progressReport = nullptr;
thread_local void *progressContext = nullptr;
CommandFileProgressScope::CommandFileProgressScope(Report report, void *context) {
  progressReport = report;
  progressContext = context;
}
CommandFileProgressScope::~CommandFileProgressScope() {
  progressReport = nullptr;
  progressContext = nullptr;
}

namespace {
constexpr size_t kPathBuffer = 256;

// Folder + "/" + sub + "/" + name + ext; false when the name could leave
// the folder or the path does not fit the buffer.
bool BuildPath(const char *sub, const char *name, const char *ext, std::string *out) {
  if (std::strchr(name, '/') != nullptr || std::strstr(name, "..") != nullptr) return false;
  char cwd[kPathBuffer];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  std::string path = std::string(cwd) + "/" + sub + "/" + name + ext;
  if (path.size() >= kPathBuffer) return false;
  *out = path;
  return true;
}

const char *OwnName(int slot) {
  OwnAddressRecord *own = Db_GetOwnAddress(slot);
  return own != nullptr && own->inUse ? own->name : nullptr;
}

std::string Shown(const char *path) { return Display_Escape(path, std::strlen(path), false); }

// Opens a command file for reading without blocking on a FIFO or a device
// (only a regular file is read); null when not, with the reason printed.
FILE *OpenCommandFile(const char *path) {
  // A file named by a line from outside (the remote interface, received
  // data) must be in the station folder, as the MACRO and HELP names are.
  if (MmiLine_FromOutside() && !Platform_IsInsideWorkingFolder(path)) {
    Display_Print("* FILE OUTSIDE THE STATION FOLDER, NOT RUN: %s\n", Shown(path).c_str());
    return nullptr;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    Display_Print(" FILE NOT FOUND %s\n", Shown(path).c_str());
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    Display_Print("* NOT A REGULAR FILE, NOT RUN: %s\n", Shown(path).c_str());
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "r");
  if (f == nullptr) close(fd);
  return f;
}
}  // namespace

int CommandFile_Run(const char *path) {
  if (path == nullptr) return 0;
  // The reader of the line that names the file reads it, handing its lines
  // over one by one and waiting for each, as for any file it reads.
  if (MmiLine_OnBehalfOfReader()) {
    MmiLine_LeaveFileToReader(path);
    return 1;
  }
  if (commandFileDepth >= COMMAND_FILE_MAX_DEPTH) {
    Display_Print("* COMMAND FILES NESTED TOO DEEPLY %s\n", Shown(path).c_str());
    return 0;
  }
  FILE *f = OpenCommandFile(path);
  if (f == nullptr) return 0;
  const int exits = Mmi_GetExitCount();
  const int signalled = StopSignals_Received();
  ++commandFileDepth;
  // One character more than a line may hold with its line end, to see that
  // a line is longer, and the NUL.
  char line[COMMAND_FILE_LINE + 3];
  // After an EXIT or a termination signal nothing more of the file runs:
  // the station is closing.
  // Some verbs only queue a request for the worker (ADD CHANNELS, for one);
  // the next line must find it done ("ADD CHANNELS ..." then "SET CHANNELS 1").
  // On the worker itself the requests wait until the file is over.
  const bool sequential = Engine_IsRunning() && !Engine_OnWorkerThread() && noWaitDepth == 0;
  long fileBytes = 0;
  const bool reporting = progressReport != nullptr && commandFileDepth == 1;
  if (reporting) {
    struct stat st{};
    if (fstat(fileno(f), &st) == 0) fileBytes = static_cast<long>(st.st_size);
    progressReport(0, fileBytes, progressContext);
  }
  while (Mmi_GetExitCount() == exits && StopSignals_Received() == signalled &&
         std::fgets(line, sizeof line, f) != nullptr) {
    size_t n = std::strlen(line);
    if (n == sizeof line - 1 && line[n - 1] != '\n') {
      // Longer than the buffer: the rest of it up to its end is dropped
      // unread, and none of it runs.
      size_t total = n;
      int c, last = line[n - 1];
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
        ++total;
        last = c;
      }
      if (c == '\n' && last == '\r') --total;
      MmiLine_ReportTooLong(line, n, total);
      continue;
    }
    if (MmiLine_Run(line, n, MMI_FROM_FILE) && sequential) MmiLine_WaitForWorker();
    if (reporting) progressReport(std::ftell(f), fileBytes, progressContext);
  }
  --commandFileDepth;
  std::fclose(f);
  return 1;
}

void Mmi_RunMacro(char **tokens, int count) {
  if (count < 2) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  if (count > 2) {
    Mmi_SetError(MMI_ERR_TOO_MANY_PARAMETERS, nullptr);
    return;
  }
  // The name as typed first (MACRO test runs test.MAC); a macro that is only
  // there under the upper-cased name (TEST.MAC) is still found.
  const std::string typed = Mmi_WordAsTyped(tokens[1]);
  std::string path, upper;
  if (!BuildPath("MACRO", typed.c_str(), ".MAC", &path) || !BuildPath("MACRO", tokens[1], ".MAC", &upper)) {
    Mmi_SetError(MMI_ERR_SYNTAX, tokens[1]);
    return;
  }
  if (path != upper && !Platform_FileExists(path.c_str()) && Platform_FileExists(upper.c_str())) path = upper;
  CommandFile_Run(path.c_str());
}

namespace {
// The verb a HELP word names: the word itself, or the keyword it is the
// unique beginning of (HELP SE is HELP SET).
std::string HelpName(const char *topic) {
  if (MmiHelp_Find(topic) != nullptr) return topic;
  const int code = Mmi_LookupKeyword(topic);
  for (int i = 0; i < MMI_KEYWORD_COUNT; ++i)
    if (MmiKeywordTable[i].code == code && code != MMI_NONE && code != MMI_AMBIGUOUS) return MmiKeywordTable[i].text;
  return topic;
}

// The station folder's help/ first (a topic of the operator's own wins),
// then the topics shipped beside the program: help/ next to it (the build
// tree) or share/kestrel/help of the installation.
FILE *OpenHelpTopic(const std::string &name) {
  std::string path;
  if (BuildPath("help", name.c_str(), ".hlp", &path))
    if (FILE *f = std::fopen(path.c_str(), "r")) return f;
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  const std::string program = Platform_ProgramFolder();
  for (const char *shipped : {"/help/", "/../share/kestrel/help/"})
    if (FILE *f = std::fopen((program + shipped + name + ".hlp").c_str(), "r")) return f;
  return nullptr;
}
}  // namespace

void Display_HelpTopic(const char *topic) {
  FILE *f = OpenHelpTopic(topic);
  if (f == nullptr) {
    const std::string verb = HelpName(topic);
    if (verb != topic) f = OpenHelpTopic(verb);
  }
  if (f == nullptr && topic[0] != '\0') {
    // A beginning that several verbs share is ambiguous, as it is on the
    // command line: the verbs it could be are named; one alone is that verb.
    int count = 0;
    const MmiHelpVerb *verbs = MmiHelp_Verbs(&count);
    std::vector<const char *> fits;
    for (int i = 0; i < count; ++i)
      if (std::strncmp(verbs[i].verb, topic, std::strlen(topic)) == 0) fits.push_back(verbs[i].verb);
    if (fits.size() > 1) {
      std::string names;
      for (const char *v : fits) names += std::string(" ") + v;
      Display_Print("* Help on %s is ambiguous:%s\n", Shown(topic).c_str(), names.c_str());
      return;
    }
    if (fits.size() == 1) f = OpenHelpTopic(fits[0]);
  }
  if (f == nullptr) {
    Display_Print("* Help on %s not found\n\r", Shown(topic).c_str());
    return;
  }
  char line[kPathBuffer];
  while (std::fgets(line, sizeof line, f) != nullptr) Display_PrintAppend("%s", line);
  std::fclose(f);
}

int QrgDump_Write(const char *path) {
  FILE *f = path ? std::fopen(path, "w") : nullptr;
  if (f == nullptr) {
    Display_Print(" FILE NOT FOUND %s\n", path ? path : "");
    return 0;
  }
  std::fputs("#\n# ALE Database Dump File (Automatically Generated)\n#\n#\n", f);
  std::fputs("# Add OWN addresses\n#\nRESET OWN\n", f);
  for (int s = 0; s < kDbOwnCount; ++s)
    if (const char *name = OwnName(s)) std::fprintf(f, "ADD OWN %s\n", name);
  std::fputs("#\n# Add OTHER addresses\n#\nRESET OTHER\n", f);
  for (int s = 0; s < kDbOtherCount; ++s) {
    OtherAddressRecord *o = Db_GetOtherAddress(s);
    if (o != nullptr && o->inUse && !o->learned) std::fprintf(f, "ADD OTHER %s\n", o->name);
  }
  std::fputs("#\n# Add NET Addresses\n#\nRESET NET\n", f);
  for (int s = 0; s < kDbNetCount; ++s) {
    NetAddressRecord *n = Db_GetNetAddress(s);
    if (n == nullptr || !n->inUse) continue;
    std::fprintf(f, "ADD NET %s ", n->name);
    for (int m = 0; m < n->memberCount && m <= kDbNetMembers; ++m) {
      const char *name = nullptr;
      if (m == n->selfPosition) {
        name = OwnName(n->selfSlot);
      } else if (OtherAddressRecord *o = Db_GetOtherAddress(n->members[m])) {
        name = o->inUse ? o->name : nullptr;
      }
      std::fprintf(f, "%s ", name ? name : "");
    }
    std::fputs("\n", f);
  }
  std::fputs("#\n# Add CHANNELS\n#\nRESET CHANNELS\n", f);
  for (int c = 1; c < kDbChannelCount; ++c) {
    ChannelRecord *r = Db_GetChannel(c);
    if (r == nullptr || !Db_ChannelInUse(c)) continue;
    // A self slot without an own address is written as a word that names
    // none, so the later fields keep their places when the line is read back.
    const char *self = OwnName(r->selfAddress);
    std::fprintf(f, "ADD CHANNEL %d %s %d %s %d %d %s %d %d %d %d %d %d\n", r->rxFrequency,
                 Display_ModeName(r->rxMode), r->txFrequency, Display_ModeName(r->txMode),
                 r->scanGroups, r->usage, self ? self : "-", r->antenna, r->power, r->use,
                 r->lpKey, r->flags, r->associatedChannel);
  }
  for (int g = 1; g <= kDbScanGroupCount; ++g)
    std::fprintf(f, "SCANGROUP %d LABEL \"%s\"\n", g, Db_GetGroupLabel(g - 1));
  const bool ok = std::fclose(f) == 0;
  return ok ? 1 : 0;
}
