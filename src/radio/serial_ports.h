// The station's five serial ports and the steps that open them.
#pragma once

#include "platform/serial_port.h"

extern SerialPort CatPort;        // the radio's CAT port
extern SerialPort PttPort;        // a separate PTT port
extern SerialPort GpsPort;        // GPS receiver
extern SerialPort AtuPort;        // LDG AT-200PC antenna tuner
extern SerialPort EmulationPort;  // CAT emulation for a controlling program

// Opening a port: number, open, then (unless settings is null) the settings
// text; returns SERIAL_OK or the failing step's status, leaving the port as
// that step left it.
int Radio_OpenPortSteps(SerialPort& port, int number, const char* settings);

// The warning box of a port that did not open: "Serial Port N NOT Available
// for <use>" followed by the device and the reason. No box for a port the
// operator left closed with --port N=none.
void Radio_PortWarning(const char* use, int number, const SerialPort& port);

void Gps_OpenPort();
void CatEmu_OpenPort();
bool At200_OpenPort(int port);
// Reopens the CAT port on another number without touching its settings;
// 0, or -1 when it cannot be opened (nothing stored then).
int Radio_OpenCatPort(int port);
