// mmi_help: writes the MMI help made from the station's one help table.
//
//   mmi_help --topics DIR   help/<VERB>.hlp for every verb, into DIR
//   mmi_help --markdown     the reference docs/mmi.md, on stdout
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "station/mmi/mmi_help.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--markdown") == 0) {
    std::fputs(MmiHelp_Markdown().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--topics") == 0) {
    const std::string dir = argv[2];
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "mmi_help: cannot make %s: %s\n", dir.c_str(), std::strerror(errno));
      return 1;
    }
    int count = 0;
    const MmiHelpVerb *verbs = MmiHelp_Verbs(&count);
    for (int i = 0; i < count; ++i) {
      const std::string path = dir + "/" + verbs[i].verb + ".hlp";
      const std::string text = MmiHelp_TopicText(verbs[i]);
      FILE *f = std::fopen(path.c_str(), "w");
      if (f == nullptr || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "mmi_help: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
      }
    }
    return 0;
  }
  std::fprintf(stderr, "usage: mmi_help --topics DIR | --markdown\n");
  return 2;
}
