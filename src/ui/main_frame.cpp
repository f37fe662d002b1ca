/*
 * Runs the scripts for a link's start and end, releases or reclaims the sound card and serial
 * ports, and saves the database at exit. In the config record, resourcesHeld decides which way the
 * next MainFrame_OnResources goes, and reserved4 keeps the TWA that a release replaces with 0.
 * MainFrame_SaveAtExit relies on both.
 */
#include "ui/main_frame.h"

#include <atomic>
#include <string>

#include "ale/link_sm.h"
#include "ale/timing.h"
#include "audio/sound_card.h"
#include "core/command_file.h"
#include "core/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "platform/folders.h"
#include "platform/script.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"

namespace {
constexpr int kLinkedIdle = 11;  // LinkState LINKED IDLE
// A release of this run put a TWA aside.
std::atomic<bool> g_twaPutAside{false};

void PrintOption(const char *what) {
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), what);
}

// Called after twaSeconds has changed, so that the timer starts with the new value in place.
void RestartTwaWhenLinkedIdle() {
  if (LinkSm_GetState() == kLinkedIdle) AleTiming_StartTwaTimer();
}
}  // namespace

long MainFrame_StartBatchFile(const char *name) {
  const std::string folder = Platform_ProgramFolder();
  const std::string path = Platform_JoinPath(folder, name);
  // No arguments: nothing from the air or the operator reaches the shell.
  return Platform_RunScript(path.c_str(), {}, folder.c_str());
}

void MainFrame_RunLinkUpScript() {
  CommandFile_Run("LINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) MainFrame_StartBatchFile("linkup.bat");
  Notify_EnableDataBar(true);
}

void MainFrame_RunLinkDownScript() {
  CommandFile_Run("UNLINKED.DAT");
  if (Db_IsLinkBatchFiles() == 1) MainFrame_StartBatchFile("linkdown.bat");
}

int &MainFrame_SavedTwaSeconds() { return Db_GetConfig()->reserved4; }

void MainFrame_OnResources() {
  ConfigRecord *cfg = Db_GetConfig();
  const bool any = cfg->releaseSoundDevice == 1 || cfg->releaseRadio1 == 1 || cfg->releaseAltPtt == 1;
  if (cfg->resourcesHeld == 1) {
    if (any) {
      cfg->resourcesHeld = 0;
      PrintOption("OPTIONS: Kestrel RESOURCES RELEASED");
      // Must come before the zeroing below: a TWA of 60 moves to reserved4 and twaSeconds becomes
      // 0.
      MainFrame_SavedTwaSeconds() = cfg->twaSeconds;
      g_twaPutAside.store(true);
      cfg->twaSeconds = 0;
      RestartTwaWhenLinkedIdle();
    } else {
      // resourcesHeld stays 1 here, so the next press tries a release again.
      PrintOption("OPTIONS: NO Kestrel RESOURCES SELECTED TO RELEASE");
    }
    if (cfg->releaseSoundDevice == 1) Audio_CloseSoundCard();
    if (cfg->releaseRadio1 == 1) CatPort.Close();
    if (cfg->releaseAltPtt == 1 && PttPort.IsOpen()) PttPort.Close();
    return;
  }
  cfg->resourcesHeld = 1;
  if (cfg->releaseSoundDevice == 1) Audio_OpenSoundCard();
  if (cfg->releaseRadio1 == 1 || cfg->releaseAltPtt == 1) Radio_Init();
  // A TWA put aside by the MMI verb comes back as well while options are set.
  if (g_twaPutAside.exchange(false) || any) {
    cfg->twaSeconds = MainFrame_SavedTwaSeconds();
    RestartTwaWhenLinkedIdle();
  }
  if (any) PrintOption("OPTIONS: Kestrel RESOURCES RECLAIMED");
}

int MainFrame_SaveAtExit() {
  ConfigRecord *cfg = Db_GetConfig();
  if (cfg->resourcesHeld != 0) return Db_Save();
  // A record with held 0, TWA 0 and 60 put aside is written as held 1 and TWA 60, then returns to
  // 0 and 0, even if the save fails.
  const int held = cfg->resourcesHeld;
  const int twa = cfg->twaSeconds;
  cfg->resourcesHeld = 1;
  cfg->twaSeconds = MainFrame_SavedTwaSeconds();
  const int rc = Db_Save();
  cfg->resourcesHeld = held;
  cfg->twaSeconds = twa;
  return rc;
}

void MainFrame_ResetForTest() {
  g_twaPutAside.store(false);
}
