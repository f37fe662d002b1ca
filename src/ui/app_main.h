// The application: start-up and shutdown order of the station, shared by the
// console host and the desktop window, and the program entry.
#pragma once

// Opens the database, starts the engine, prints the start-up banner and the
// own address book and runs "CONFIG.DAT". args are the engine's command-line
// arguments (switches such as -P4000 and the first plain argument).
void App_StartStation(int count, const char *const *args);
// "SHUTDOWN.DAT", radio close, engine stop, sound card, mixer, tick, save.
void App_StopStation();

int App_Main(int argc, char **argv);
