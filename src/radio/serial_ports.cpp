#include "radio/serial_ports.h"

#include <cstdio>
#include <string>

#include "core/db/db.h"
#include "core/notify.h"
#include "radio/cat_emu.h"
#include "radio/radio.h"

SerialPort CatPort;
SerialPort PttPort;
SerialPort GpsPort;
SerialPort AtuPort;
SerialPort EmulationPort;

namespace {

}  // namespace

void Radio_PortWarning(const char* use, int number, const SerialPort& port) {
  if (Serial_IsPortNone(number)) return;
  std::string text = "Serial Port " + std::to_string(number) + " NOT Available for " + use;
  const std::string why = port.OpenFailure();
  if (!why.empty()) text += ": " + why;
  Notify_WarningBox(text.c_str());
}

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
    Radio_PortWarning("GPS", cfg->gpsPort, GpsPort);
}

void CatEmu_OpenPort() {
  EmulationPort.Close();
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->emulationPortChanged != 1) return;
  EmulationPort.SetHandshaking(SERIAL_HS_NONE);
  // A controlling program that stops reading must not hold the engine.
  EmulationPort.SetDropWhenFull(true);
  // Lines idle before the open: a controlling program may key on them.
  EmulationPort.SetDtr(false);
  EmulationPort.SetRts(false);
  if (Radio_OpenPortSteps(EmulationPort, cfg->emulationPort, "19200,N,8,1") != SERIAL_OK) {
    Radio_PortWarning("Radio Emulation", cfg->emulationPort, EmulationPort);
    return;
  }
  CatEmu_SetTerminators(0xFD, ';');
  CatEmu_LoadSettings();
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
