/*
 * Switches the station between holding its sound card and serial ports and having let them go,
 * with resourcesHeld in the configuration record deciding which way a toggle runs. A release parks
 * the TWA in the record's spare word, zeroes the live value and closes the chosen devices; a
 * reclaim reopens them and puts the value back. The exit save uses the same parked value to write
 * a held state to disk.
 */
#include "station/resources.h"

#include <atomic>

#include "ale/link/link_sm.h"
#include "ale/frame/timing.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/dlp_host.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"

const ResourcesTexts kResourcesWindowTexts = {"OPTIONS: Kestrel RESOURCES RELEASED",
                                              "OPTIONS: NO Kestrel RESOURCES SELECTED TO RELEASE",
                                              "OPTIONS: Kestrel RESOURCES RECLAIMED"};
const ResourcesTexts kResourcesMmiTexts = {"OPTIONS: KESTREL RESOURCES RELEASED",
                                           "OPTIONS: NO KESTREL RESOURCES SELECTED TO RELEASE",
                                           "OPTIONS: KESTREL RESOURCES RECLAIMED"};

namespace {
// A release of this run put a TWA aside.
std::atomic<bool> g_twaPutAside{false};

void PrintOption(const char *what) {
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), what);
}

// Called after each change of twaSeconds; outside LS_LINKED_IDLE the timer is left as it is.
void RestartTwaWhenLinkedIdle() {
  if (LinkSm_GetState() == LS_LINKED_IDLE) AleTiming_StartTwaTimer();
}
}  // namespace

// The record's spare word: a save made while released does not lose it.
int &Resources_SavedTwaSeconds() { return Db_GetConfig()->reserved4; }

void Resources_Toggle(const ResourcesTexts &texts) {
  ConfigRecord *cfg = Db_GetConfig();
  const bool any = cfg->releaseSoundDevice == 1 || cfg->releaseRadio1 == 1 || cfg->releaseAltPtt == 1;
  if (cfg->resourcesHeld == 1) {
    if (any) {
      cfg->resourcesHeld = 0;
      PrintOption(texts.released);
      // Parked before it is zeroed: 300 goes to the spare word, the live value becomes 0, and the
      // reclaim brings 300 back.
      Resources_SavedTwaSeconds() = cfg->twaSeconds;
      g_twaPutAside.store(true);
      cfg->twaSeconds = 0;
      RestartTwaWhenLinkedIdle();
    } else {
      // resourcesHeld stays 1 here, so the next toggle is again a release.
      PrintOption(texts.noneChosen);
    }
    if (cfg->releaseSoundDevice == 1) {
      Audio_CloseSoundCard();
      // Its event thread goes with the sound card; the next opening starts one.
      DlpHost_StopEventThread();
    }
    if (cfg->releaseRadio1 == 1) CatPort.Close();
    if (cfg->releaseAltPtt == 1 && PttPort.IsOpen()) PttPort.Close();
    return;
  }
  cfg->resourcesHeld = 1;
  if (cfg->releaseSoundDevice == 1) Audio_OpenSoundCard();
  if (cfg->releaseRadio1 == 1 || cfg->releaseAltPtt == 1) Radio_Init();
  // A TWA put aside comes back also when the options were cleared meanwhile.
  if (g_twaPutAside.exchange(false) || any) {
    // The mark starts false in each run, so a record loaded as released gets its TWA back through
    // the selected options instead.
    cfg->twaSeconds = Resources_SavedTwaSeconds();
    RestartTwaWhenLinkedIdle();
  }
  if (any) PrintOption(texts.reclaimed);
}

int Resources_SaveAtExit() {
  ConfigRecord *cfg = Db_GetConfig();
  if (cfg->resourcesHeld != 0) return Db_Save();
  const int held = cfg->resourcesHeld;
  const int twa = cfg->twaSeconds;
  cfg->resourcesHeld = 1;
  cfg->twaSeconds = Resources_SavedTwaSeconds();
  const int rc = Db_Save();
  // Put back whatever rc is, so a failed save leaves the record in memory unchanged too.
  cfg->resourcesHeld = held;
  cfg->twaSeconds = twa;
  return rc;
}

void Resources_ResetForTest() { g_twaPutAside.store(false); }
