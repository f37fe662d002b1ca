#include "radio/serial_ports.h"

#include <cstdio>

#include "core/db/db.h"
#include "core/notify.h"
#include "radio/radio.h"

SerialPort CatPort;
SerialPort PttPort;
SerialPort GpsPort;
SerialPort AtuPort;
SerialPort EmulationPort;

namespace {

void PortWarning(const char* fmt, int number) {
  char text[96];
  snprintf(text, sizeof text, fmt, number);
  Notify_WarningBox(text);
}

}  // namespace

int Radio_OpenPortSteps(SerialPort& port, int number, const char* settings) {
  port.SetPortNumber(number);
  // Settings go in before the device opens, so the first bytes already move
  // at the right rate (and a bad text fails before anything is touched).
  if (settings) {
    int rc = port.SetSettings(settings);
    if (rc != SERIAL_OK) return rc;
  }
  return port.Open();
}

void Gps_OpenPort() {
  GpsPort.Close();
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->gpsPortEnabled != 1) return;
  if (void (*opened)(const char*, const char*) = Radio_GetHooks().gpsOpened)
    opened(cfg->posReportComment, cfg->posReportObject);
  GpsPort.SetHandshaking(SERIAL_HS_NONE);
  if (Radio_OpenPortSteps(GpsPort, cfg->gpsPort, "4800,N,8,1") != SERIAL_OK)
    PortWarning("Serial Port %d NOT Available for GPS", cfg->gpsPort);
}

void CatEmu_OpenPort() {
  EmulationPort.Close();
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->emulationPortChanged != 1) return;
  EmulationPort.SetHandshaking(SERIAL_HS_NONE);
  // Lines idle before the open: a controlling program may key on them.
  EmulationPort.SetDtr(false);
  EmulationPort.SetRts(false);
  if (Radio_OpenPortSteps(EmulationPort, cfg->emulationPort, "19200,N,8,1") != SERIAL_OK) {
    PortWarning("Serial Port %d NOT Available for Radio Emulation", cfg->emulationPort);
    return;
  }
  CatEmu_SetTerminators(0xFD, ';');
  EmulationPort.SetDtr(false);
  EmulationPort.SetRts(false);
}

bool At200_OpenPort(int port) {
  AtuPort.Close();
  if (Radio_OpenPortSteps(AtuPort, port, "9600,N,8,1") != SERIAL_OK) return false;
  return AtuPort.SetRts(true) == SERIAL_OK;
}

int Radio_OpenCatPort(int port) {
  CatPort.Close();
  if (Radio_OpenPortSteps(CatPort, port, nullptr) != SERIAL_OK) return -1;
  Db_SetCatPort(port);
  return 0;
}
