#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

// Interim application entry until the console host lands.
int App_Main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: kestrel [--headless] [--dir DIR]\n");
      return 0;
    }
  }
  std::string line;
  while (std::getline(std::cin, line)) std::printf("unknown command\n");
  return 0;
}
