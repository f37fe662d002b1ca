// Pictures of the message dialogs for the gallery, filled as an operator
// would fill them.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ale/word/aqc_text.h"
#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "ui/dialogs/message_dialogs.h"
#include "dialog_spy.h"

using fw::TestDriver;

namespace {
// Brings the database, the table of linked stations and the dictionaries back to a known state,
// then enters three other stations for the address lists. The spy engine goes in last, so the
// message dialogs talk to it instead of a real link engine.
void Station() {
  UiTestApp();
  Db_ResetForTest();
  LinkedTable_Clear();
  AqcText_ResetForTest();
  const char *others[] = {"K1ABC", "W2XYZ", "N3QRS"};
  for (int i = 0; i < 3; ++i) {
    OtherAddressRecord *o = Db_GetOtherAddress(i);
    o->inUse = 1;
    // strncpy fills the rest of its count with zeros, so a five-letter name is terminated. The
    // last byte of the field is never written here.
    std::strncpy(o->name, others[i], sizeof o->name - 1);
  }
  MessageDialogs_Register();
  spy::InCall() = 0;
  DialogEngine_SetForTest(&spy::Engine());
}

class GalleryMessages : public ::testing::Test {
 protected:
  void SetUp() override { Station(); }
  void TearDown() override {
    // The engine pointer is global and would otherwise stay on the spy for the tests that follow.
    DialogEngine_SetForTest(nullptr);
    LinkedTable_Clear();
    Db_ResetForTest();
  }
};

TEST_F(GalleryMessages, SendAmd) {
  gallery::ShootDialog("send-amd", IDD_SEND_AMD, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_MSG_ADDRESS, "K1ABC");
    TestDriver::SetText(d, IDC_AMD_MESSAGE, "MEET ON 7 MHZ AT 1800");
  });
}

TEST_F(GalleryMessages, DtmMessage) {
  gallery::ShootDialog("dtm-message", IDD_DTM_MESSAGE, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_MSG_ADDRESS, "W2XYZ");
    TestDriver::SetText(d, IDC_MSG_DATA_TEXT, "Position report follows.\nAll well aboard.");
  });
}

TEST_F(GalleryMessages, DbmMessage) {
  gallery::ShootDialog("dbm-message", IDD_DBM_MESSAGE, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_MSG_ADDRESS, "N3QRS");
    TestDriver::SetText(d, IDC_MSG_DATA_TEXT, "Weather: wind NW 15 kt, sea 1 m.");
    TestDriver::Click(d, IDC_MSG_BRD);
    TestDriver::Click(d, IDC_TERMINATE_WHEN_DONE);
  });
}

TEST_F(GalleryMessages, QuickAmd) {
  // A few entries in both dictionaries, as a station would keep them.
  char pattern[] = "/tmp/kestrel_uidlg_gallery_XXXXXX";
  // mkdtemp writes the folder name over the X characters, which is why pattern is a writable array
  // and not a pointer to a literal.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the dictionaries are loaded.
  std::ofstream(dir + "/dict1.txt") << "ALL STATIONS\nSTAND BY\nQSY TO\nCHANNEL\nROGER\n";
  std::ofstream(dir + "/dict2.txt") << "POSITION\nWEATHER\nFUEL STATE\n";
  AqcText_LoadDictionariesFrom(dir.c_str());
  // The folder goes before the dialog opens; the picture rests on what the loader has kept in
  // memory.
  std::filesystem::remove_all(dir);
  gallery::ShootDialog("quick-amd", IDD_QUICK_AMD, [](fw::Dialog &d) {
    auto &q = static_cast<CQuickAmdMessageDlg &>(d);
    q.OnDictionaryEntry(0, 23);  // THIS
    q.OnDictionaryEntry(0, 12);  // IS
    q.OnDictionaryEntry(0, 22);  // THE
    // Entries count from 0 and list 2 is the second file: POSITION is 0, WEATHER is 1.
    q.OnDictionaryEntry(2, 1);   // WEATHER
    d.Ctl().SetCurSel(IDC_ADD_ADDRESS, 0);
    // The handler is called after the selection is set, so that it finds the first address chosen.
    q.OnChange(IDC_ADD_ADDRESS);
  });
}

}  // namespace
#endif
