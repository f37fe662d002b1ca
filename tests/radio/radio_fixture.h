// Shared set-up of the radio control tests: a fresh database with its
// defaults, radio control back at start-up, and a log of every driver call,
// pause and line step the dispatchers make.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"

#include "pty_fixture.h"

inline std::mutex g_logMu;
inline std::vector<std::string> g_log;

inline void RecordCall(const char* entry) {
  std::lock_guard<std::mutex> lk(g_logMu);
  g_log.push_back(entry);
}

inline std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) {
    if (!s.empty()) s += "; ";
    s += e;
  }
  return s;
}

class RadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    Serial_ClearPortPaths();
    Radio_ResetForTest();
    // Stored channels reach the radio's channel hook, as the station wires it.
    Db_SetChannelStoredHook(Radio_OnChannelStored);
    ClearLog();
  }
  void TearDown() override {
    Db_SetChannelStoredHook(nullptr);
    Radio_SetCallObserverForTest(nullptr);
    Radio_ResetForTest();
    Serial_ClearPortPaths();
  }
  void Observe() { Radio_SetCallObserverForTest(RecordCall); }
  void ClearLog() {
    std::lock_guard<std::mutex> lk(g_logMu);
    g_log.clear();
  }
  std::string Log() {
    std::lock_guard<std::mutex> lk(g_logMu);
    return Joined(g_log);
  }
  ConfigRecord* Cfg() { return Db_GetConfig(); }

  // A channel in the table.
  ChannelRecord* MakeChannel(int n, int rxf, int rxm, int txf, int txm, int usage = 3) {
    ChannelRecord r{};
    r.number = static_cast<uint8_t>(n);
    r.rxFrequency = rxf;
    r.rxMode = rxm;
    r.txFrequency = txf;
    r.txMode = txm;
    r.usage = usage;
    r.scanGroups = 1;
    r.power = 40;
    Db_StoreChannel(&r);
    return Db_GetChannel(n);
  }

  // Opens the CAT port on a pseudo-terminal (port 3).
  void OpenCatOnPty(PtyPair& pty, const char* settings = "9600,N,8,1") {
    ASSERT_TRUE(pty.Open());
    Serial_SetPortPath(3, pty.path.c_str());
    Cfg()->catPort = 3;
    Cfg()->pttPort = 3;
    ASSERT_EQ(Radio_OpenPortSteps(CatPort, 3, settings), SERIAL_OK);
  }
  // The CAT emulation port (6) on a pseudo-terminal, opened as the station opens it.
  void OpenEmulationOnPty(PtyPair& pty) {
    ASSERT_TRUE(pty.Open());
    Serial_SetPortPath(6, pty.path.c_str());
    Cfg()->emulationPort = 6;
    Cfg()->emulationPortChanged = 1;
    CatEmu_OpenPort();
    ASSERT_TRUE(EmulationPort.IsOpen());
  }
};
