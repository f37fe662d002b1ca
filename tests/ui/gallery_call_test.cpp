// Pictures of the call and clear dialogs for the gallery, filled as an
// operator would fill them.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include <cstring>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "ui/dialogs/call_dialogs.h"
#include "dialog_spy.h"

using fw::TestDriver;

namespace {
// A small address book, two nets, three channels for calls and one linked
// station; the engine is the recorder, so nothing goes on the air.
void Station() {
  // Comes first, as the dialogs registered and opened later need the application object.
  UiTestApp();
  // Starts from an empty database and link table, so the pictures show only the entries made here.
  Db_ResetForTest();
  LinkedTable_Clear();
  const char *others[] = {"K1ABC", "W2XYZ", "N3QRS", "VE3AAA"};
  for (int i = 0; i < 4; ++i) {
    OtherAddressRecord *o = Db_GetOtherAddress(i);
    o->inUse = 1;
    // Copies at most one byte less than the field holds, so the last byte is never written.
    std::strncpy(o->name, others[i], sizeof o->name - 1);
  }
  NetAddressRecord *n = Db_GetNetAddress(0);
  n->inUse = 1;
  std::strncpy(n->name, "NETA", sizeof n->name - 1);
  // Each row is a channel number, its receive frequency and its transmit frequency. The numbers 3,
  // 7 and 12 leave gaps, so an index in a channel list is not the channel number.
  const int channels[][3] = {{3, 7000000, 7000000}, {7, 10145000, 10145000}, {12, 14109000, 14109000}};
  for (const auto &c : channels) {
    ChannelRecord *r = Db_GetChannel(c[0]);
    r->inUse = 1;
    r->usage = 3;
    r->scanGroups = 1;
    r->rxFrequency = c[1];
    r->txFrequency = c[2];
  }
  // One of the four names entered above, so the linked station is also in the address book.
  LinkedTable_Add("K1ABC");
  CallDialogs_Register();
  DialogEngine_SetForTest(&spy::Engine());
}

// Set-up and clean-up run around each test and in both processes. The child shares no memory with
// its parent, so it has to build the same station again for its picture.
class GalleryCalls : public ::testing::Test {
 protected:
  void SetUp() override { Station(); }
  void TearDown() override {
    // Takes the recorder out again, so that later tests do not find it still in place.
    DialogEngine_SetForTest(nullptr);
    LinkedTable_Clear();
    Db_ResetForTest();
  }
};

TEST_F(GalleryCalls, IndividualCall) {
  // One picture for each test means one child for each test, so a failure names its dialog and
  // ctest can run the tests side by side.
  gallery::ShootDialog("individual-call", IDD_INDIVIDUAL_CALL, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_CALL_ADDRESS, "K1ABC");
    TestDriver::SetText(d, IDC_AMD, "QSL 73");
  });
}

TEST_F(GalleryCalls, NetCall) {
  gallery::ShootDialog("net-call", IDD_NET_CALL, [](fw::Dialog &d) { TestDriver::SetText(d, IDC_NET, "NETA"); });
}

TEST_F(GalleryCalls, GroupCall) {
  gallery::ShootDialog("group-call", IDD_GROUP_CALL, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_GROUP_ADDRESS1, "K1ABC");
    // The address boxes have ids in a row, so adding 1 reaches the second one.
    TestDriver::SetText(d, IDC_GROUP_ADDRESS1 + 1, "W2XYZ");
    TestDriver::Click(d, IDC_TWS);
  });
}

TEST_F(GalleryCalls, GlobalAllcall) {
  gallery::ShootDialog("global-allcall", IDD_GLOBAL_ALLCALL, [](fw::Dialog &d) {
    // The index counts from 0, so this chooses the second entry of the list, not channel 1.
    d.Ctl().SetCurSel(IDC_CHANNEL, 1);
    TestDriver::SetText(d, IDC_AMD_TEXT, "ALL STATIONS");
  });
}

TEST_F(GalleryCalls, GlobalAnycall) {
  gallery::ShootDialog("global-anycall", IDD_GLOBAL_ANYCALL,
                       [](fw::Dialog &d) { d.Ctl().SetCurSel(IDC_CHANNEL, 0); });
}

TEST_F(GalleryCalls, SelectiveAllcall) {
  gallery::ShootDialog("selective-allcall", IDD_SELECTIVE_ALLCALL, [](fw::Dialog &d) {
    // Index 2 is the third entry; the station has three channels in use.
    d.Ctl().SetCurSel(IDC_CHANNEL, 2);
    TestDriver::SetText(d, IDC_SELECTIVE_ADDRESS, "K");
  });
}

TEST_F(GalleryCalls, SelectiveAnycall) {
  gallery::ShootDialog("selective-anycall", IDD_SELECTIVE_ANYCALL, [](fw::Dialog &d) {
    d.Ctl().SetCurSel(IDC_CHANNEL, 2);
    // Two characters here against one in the all-call picture, so the gallery shows both lengths.
    TestDriver::SetText(d, IDC_SELECTIVE_ADDRESS, "KW");
  });
}

TEST_F(GalleryCalls, IndividualClear) {
  gallery::ShootDialog("individual-clear", IDD_INDIVIDUAL_CLEAR, [](fw::Dialog &d) {
    // Chosen by index, while the group dialog below takes its address as text.
    d.Ctl().SetCurSel(IDC_CLEAR_ADDRESS, 1);
    TestDriver::SetText(d, IDC_AMD_TEXT, "QRT");
  });
}

TEST_F(GalleryCalls, GroupClear) {
  gallery::ShootDialog("group-clear", IDD_GROUP_CLEAR,
                       [](fw::Dialog &d) { TestDriver::SetText(d, IDC_GROUP_ADDRESS1, "K1ABC"); });
}

TEST_F(GalleryCalls, ClearNet) {
  // NETA is the net that Station puts in the first record.
  gallery::ShootDialog("clear-net", IDD_CLEAR_NET, [](fw::Dialog &d) { TestDriver::SetText(d, IDC_NET, "NETA"); });
}

TEST_F(GalleryCalls, ClearGlobalAllcall) {
  gallery::ShootDialog("clear-global-allcall", IDD_CLEAR_GLOBAL_ALLCALL,
                       [](fw::Dialog &d) { TestDriver::SetText(d, IDC_AMD, "QRT"); });
}

}  // namespace
#endif
