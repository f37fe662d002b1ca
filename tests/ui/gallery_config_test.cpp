// Pictures of the configuration dialogs.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include <string>

#include "core/db/db.h"
#include "ui/dialogs/config_sheet.h"
#include "ui/dialogs/interface_dialogs.h"
#include "ui/dialogs/options_dialogs.h"
#include "ui/dialogs/transfer_dialogs.h"

namespace {
// Clears the database before loading the defaults, so no picture shows a setting left by an
// earlier test. The four register calls cover the dialog groups pictured below, and they have to
// come before a dialog is opened by its id.
void Station() {
  UiTestApp();
  Db_ResetForTest();
  Db_SetDefaults();
  OptionsDialogs_Register();
  ConfigSheet_Register();
  InterfaceDialogs_Register();
  TransferDialogs_Register();
}

TEST(GalleryConfig, StationOptions) {
  Station();
  // The typed text lives only in the opened dialog, so the defaults that Station loaded are what
  // surrounds it in the picture.
  gallery::ShootDialog("config-station-options", IDD_ALE_OPTIONS, [](fw::Dialog &d) {
    fw::TestDriver::SetText(d, IDC_OPT_MOTD_TEXT, "QRV ON 7102 AND 10145 KHZ");
  });
}

TEST(GalleryConfig, CustomRadioPort) {
  Station();
  gallery::ShootDialog("config-custom-radio-port", IDD_CUSTOM_RADIO_PORT, [](fw::Dialog &d) {
    fw::TestDriver::SetText(d, 1380, "shack radio, CI-V");
  });
}

TEST(GalleryConfig, RadioLibrary) {
  Station();
  gallery::ShootDialog("config-radio-library", IDD_DLL_RADIO_FILENAME,
                       [](fw::Dialog &d) { fw::TestDriver::SetText(d, 1423, "libmyradio.so"); });
}

TEST(GalleryConfig, PropertySheetEachPage) {
  Station();
  // The order is the page order of the sheet: names[0] is the file for page 0 and names[4] the one
  // for page 4. The loop bound of 5 has to follow the length of this list.
  const char *const names[] = {"config-sheet-alarms", "config-sheet-scanning-section", "config-sheet-calling",
                               "config-sheet-chat", "config-sheet-rapid-call"};
  // The sheet takes the size of its largest page when it opens: pictured
  // as a scene, after that.
  for (int page = 0; page < 5; ++page) {
    // Every page gets a sheet of its own, built inside the scene. OnInitDialog runs before
    // SetActivePage, since the page is chosen on a sheet that is already set up.
    gallery::ShootScene(names[page], [page](const gallery::Grab &grab) {
      CConfigurationPropertySheet sheet;
      sheet.OnInitDialog();
      sheet.SetActivePage(page);
      grab(&sheet);
    });
  }
}

// The dialogs that need no more than the configuration to look real.
TEST(GalleryConfig, InterfaceAndTransferDialogs) {
  Station();
  // One row makes one picture. The id has to belong to a group that Station registers.
  const struct {
    const char *name;
    int id;
  } shots[] = {
      {"config-soundcard", IDD_SOUNDCARD},        {"config-gannet", IDD_GANNET},
      {"config-tracing", IDD_TRACING},            {"config-email", IDD_EMAIL_CONFIG},
      {"config-ftp", IDD_FTP_CONFIG},             {"config-ldg-at200pc", IDD_AT200PC},
      {"config-fs1052-options", IDD_FS1052_OPTIONS}, {"config-110a-options", IDD_MODEM_OPTIONS},
      {"config-transfer-key", IDD_TRANSFER_KEY},  {"config-lp-keys", IDD_LP_KEYS},
      {"config-file-transfer", IDD_FILE_TRANSFER}, {"config-modem-message", IDD_MODEM_MESSAGE},
  };
  // No fill function is passed here, so these dialogs show just what they load from the default
  // configuration.
  for (const auto &s : shots) gallery::ShootDialog(s.name, s.id);
}
}  // namespace
#endif
