// The desktop application's start-up, in the station's order: the main
// window (which opens the database) with its bars and views, then the
// engine, the banner, the own-address listing and "CONFIG.DAT".
#pragma once
#ifdef KESTREL_HAVE_QT
class CMainFrame;
class QtPort;

// Builds the window, shows it, starts the station. port is set as the user
// interface before the engine starts. False when the window cannot be made
// (the engine is not started then).
bool App_InitInstance(CMainFrame *frame, QtPort *port, int count, const char *const *args);
#endif
