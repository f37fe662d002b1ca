// Pictures of the channel, address-book, AQC and information dialogs for the
// gallery, each opened on a small seeded station database.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include "ale/link/link_sm.h"
#include "dialog_fixture.h"
#include "ui/dialogs/address_dialogs.h"
#include "ui/dialogs/aqc_dialogs.h"
#include "ui/dialogs/channel_dialogs.h"
#include "ui/dialogs/info_dialogs.h"

namespace {
using fw::Dialog;
using fw::TestDriver;

// Seeds the database before each test and registers four families of dialogs. ShootDialog builds
// the dialog in the parent to learn its size and opens it in the child, so both processes need the
// registration and the data.
class GalleryChan : public DialogDb {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the entries below go into the database it prepares.
    DialogDb::SetUp();
    ChannelDialogs_Register();
    AddressDialogs_Register();
    InfoDialogs_Register();
    AqcDialogs_Register();
    Own("KESTREL");
    Other("K1ABC");
    Other("W2XYZ");
    Other("N3QRP", 1);
    Channel(1, 3596000, 3596000);
    // Channel hands back the record it made, so a single field can be changed in the same line.
    // Channels 2, 3 and 4 each differ from the first in one such field.
    Channel(2, 7102000, 7102000)->rxMode = 22;
    Channel(3, 10145500, 10145500)->scanGroups = 3;
    Channel(4, 14109000, 14109000)->flags = 2;
    // The three names after NET1 were entered as own and other addresses above. The count passed
    // on the next line must follow the length of this array.
    const char *net[] = {"NET1", "KESTREL", "K1ABC", "W2XYZ"};
    Db_DefineNet(net, 4);
    LinkedTable_Add("K1ABC");
  }
  void TearDown() override {
    // Undone in reverse order: the link table filled here is cleared before the base class cleans
    // up.
    LinkedTable_Clear();
    DialogDb::TearDown();
  }
};

// Each of the nine calls starts its own child, one after the other, and each child runs this whole
// body again. The eight calls of other names return there at once.
TEST_F(GalleryChan, ChannelDialogs) {
  gallery::ShootDialog("add-channel", IDD_ADD_CHANNEL, [](Dialog &d) {
    TestDriver::SetText(d, IDC_CH_RX_FREQUENCY, "18106000");
    // KESTREL is the own address entered in SetUp.
    TestDriver::SetText(d, IDC_CH_OWN_ADDRESS, "KESTREL");
  });
  // With no fill function the dialog is pictured just as it opens on the seeded data.
  gallery::ShootDialog("modify-channel", IDD_MODIFY_CHANNEL);
  gallery::ShootDialog("select-channel-to-modify", IDD_SELECT_CHANNEL_TO_MODIFY,
                       [](Dialog &d) { d.Ctl().SetCurSel(IDC_CHANNEL_PICKER, 1); });
  gallery::ShootDialog("delete-channel", IDD_DELETE_CHANNEL);
  gallery::ShootDialog("goto-channel", IDD_GOTO_CHANNEL);
  gallery::ShootDialog("current-group-setup", IDD_CURRENT_GROUP_SETUP);
  gallery::ShootDialog("edit-group-label", IDD_EDIT_GROUP_LABEL);
  gallery::ShootDialog("channels-information", IDD_CHANNELS_INFORMATION);
  gallery::ShootDialog("group-channels", IDD_GROUP_CHANNELS);
}

TEST_F(GalleryChan, AddressDialogs) {
  // The name selects the picture in the child and also names its file, so it must be unique in the
  // table. With two equal names the child would take both, and the later picture would replace the
  // earlier one.
  const struct {
    const char *name;
    int id;
  } shots[] = {{"add-own-address", IDD_ADD_OWN_ADDRESS},
               {"delete-own-address", IDD_DELETE_OWN_ADDRESS},
               {"select-own-address", IDD_SELECT_OWN_ADDRESS},
               {"modify-own-address", IDD_MODIFY_OWN_ADDRESS},
               {"add-other-address", IDD_ADD_OTHER_ADDRESS},
               {"delete-other-address", IDD_DELETE_OTHER_ADDRESS},
               {"select-other-address", IDD_SELECT_OTHER_ADDRESS},
               {"modify-other-address", IDD_MODIFY_OTHER_ADDRESS},
               {"reset-dynamic-addresses", IDD_RESET_DYNAMIC_ADDRESSES},
               {"add-net-address", IDD_ADD_NET_ADDRESS},
               {"modify-net-address", IDD_MODIFY_NET_ADDRESS},
               {"delete-net-address", IDD_DELETE_NET_ADDRESS},
               {"select-net-address", IDD_SELECT_NET_ADDRESS},
               {"stations-linked", IDD_STATIONS_LINKED},
               {"list-other-addresses", IDD_LIST_OTHER_ADDRESSES}};
  // In a child the loop still goes through all 15 rows, but only the row of the wanted name opens
  // a dialog.
  for (const auto &s : shots) gallery::ShootDialog(s.name, s.id);
}

TEST_F(GalleryChan, InformationDialogs) {
  gallery::ShootDialog("address-information", IDD_ADDRESS_INFORMATION);
  gallery::ShootDialog("amd-received", IDD_AMD_RECEIVED);
  gallery::ShootDialog("own-addresses", IDD_OWN_ADDRESSES);
}

TEST_F(GalleryChan, AqcDialogs) {
  gallery::ShootDialog("operator-ack-confirm", IDD_OPERATOR_ACK_CONFIRM);
  gallery::ShootDialog("operator-ack-request", IDD_OPERATOR_ACK_REQUEST);
  gallery::ShootDialog("terminate-other-address", IDD_TERMINATE_OTHER_ADDRESS);
  gallery::ShootDialog("terminate-own-address", IDD_TERMINATE_OWN_ADDRESS);
  gallery::ShootDialog("meet-me", IDD_MEET_ME, [](Dialog &d) {
    // The same frequency as the seeded channel 2, used for both directions.
    TestDriver::SetText(d, IDC_AQC_RX_FREQUENCY, "7102000");
    TestDriver::SetText(d, IDC_AQC_TX_FREQUENCY, "7102000");
    d.Ctl().SetCurSel(IDC_AQC_ADD_ADDRESS, 0);
    // Called by hand after the selection is set, so the dialog handles the new choice before the
    // picture is taken.
    d.OnChange(IDC_AQC_ADD_ADDRESS);
  });
  gallery::ShootDialog("channel-definition", IDD_CHANNEL_DEFINITION);
  gallery::ShootDialog("slot-assignment", IDD_SLOT_ASSIGNMENT);
}
}  // namespace
#endif
