// The station program: see App_Main (src/ui/app_main.cpp).
int App_Main(int argc, char **argv);

int main(int argc, char **argv) { return App_Main(argc, argv); }
