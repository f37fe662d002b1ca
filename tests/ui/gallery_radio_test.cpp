// Pictures of the radio panel, the ambush dialogs, the recorder settings and
// the position report settings for the gallery.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include "core/db/db.h"
#include "radio/radio.h"
#include "radio/radio_types.h"
#include "ui/dialogs/ambush_dialogs.h"
#include "ui/dialogs/position_dialog.h"
#include "ui/dialogs/radio_panel.h"
#include "ui/dialogs/recorder_dialog.h"

namespace {
// A station with an IC-746PRO on 7,102,500 Hz USB, two ambush entries and
// the report and recorder settings filled in.
void Station() {
  UiTestApp();
  Db_ResetForTest();
  // The defaults come before the settings below, which they would otherwise overwrite.
  Db_SetDefaults();
  Radio_ResetForTest();
  Db_GetConfig()->radioType = RADIO_IC746PRO;
  Db_GetConfig()->unmutedAudioLevel = 160;
  // The empty braces zero the record, so fields not named below are stored as 0.
  ChannelRecord r{};
  r.number = 3;
  // One frequency and one mode serve both directions, which makes this a simplex channel.
  r.rxFrequency = r.txFrequency = 7102500;
  r.rxMode = r.txMode = 1;
  r.usage = 3;
  r.scanGroups = 1;
  Db_StoreChannel(&r);
  // The number has to match r.number above, and the channel is stored first so that the current
  // one exists when it is selected.
  Db_SetCurrentChannel(3);
  Db_SetAmbushAddress(0, "K1ABC");
  Db_SetAmbushAddress(1, "W2XYZ");
  Db_SetAmbushEnabled(1);
  Db_SetRecorderEnabled(1);
  Db_SetRecorderPath("/home/op/recordings/");
  Db_SetRecordLimit(120);
  Db_SetPosReportText("QTH JN58TD");
  Db_SetPosReportAddress("BASE");
  Db_SetPosReportGps(1);
  Db_SetPosReportObject("UNIT1");
  Db_SetPosReportComment("MOBILE");
  RadioPanelDialogs_Register();
  AmbushDialogs_Register();
  RecorderDialog_Register();
  PositionDialog_Register();
}

TEST(GalleryRadio, RadioControlPanel) {
  Station();
  // No fill function: the panel draws its contents from the radio type, the level and the channel
  // set up by Station.
  gallery::ShootDialog("radio-control", IDD_RADIO_CONTROL);
}

TEST(GalleryRadio, AreYouSure) {
  Station();
  gallery::ShootDialog("are-you-sure", IDD_ARE_YOU_SURE);
}

TEST(GalleryRadio, Ambush) {
  Station();
  // The typed address differs from the two stored ones, so the picture has two entries in the
  // database and a third still being typed.
  gallery::ShootDialog("ambush", IDD_AMBUSH,
                       [](fw::Dialog &d) { fw::TestDriver::SetText(d, IDC_AMBUSH_ADDRESS, "N3DEF"); });
}

TEST(GalleryRadio, AmbushAddress) {
  Station();
  gallery::ShootDialog("ambush-address", IDD_AMBUSH_ADDRESS, [](fw::Dialog &d) {
    // Text and check mark are set on the open dialog only; Station does not store them.
    fw::TestDriver::SetText(d, IDC_AMBUSH_AMD_TEXT, "QSY 14.109 MHZ");
    d.Ctl().SetCheck(IDC_AMBUSH_TERMINATE, 1);
  });
}

TEST(GalleryRadio, RecorderParameters) {
  Station();
  gallery::ShootDialog("recorder-parameters", IDD_RECORDER);
}

TEST(GalleryRadio, PositionReport) {
  Station();
  // The text, address, object and comment shown here come from the database, so a change in
  // Station changes this picture.
  gallery::ShootDialog("position-report", IDD_POSITION_REPORT);
}
}  // namespace
#endif
