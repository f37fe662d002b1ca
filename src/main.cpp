// The station program: see App_Main (src/ui/app_main.cpp).
#include "ui/app_main.h"

int main(int argc, char **argv) { return App_Main(argc, argv); }
