// A station database in a fresh temporary folder for the dialog tests, with
// the helpers they share: seeding records, saving and re-opening ALE.DAT.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/folders.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

// The working folder, the database and the display texts are shared by the whole process, so a
// derived fixture that overrides SetUp or TearDown has to call these as well, or one test's state
// reaches the next.
class DialogDb : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    // mkdtemp writes the real name over the X's, so this must be a writable array, and pattern
    // holds the folder's path afterwards.
    char pattern[] = "/tmp/kestrel_uichan_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
    Db_ClearChannels();
    Db_ClearOwnAddresses();
    Db_ClearNets();
    for (int i = 0; i < kDbOtherCount; ++i) Db_DeleteOtherAddress(i);
    for (int g = 0; g < kDbScanGroupCount; ++g) Label(g, ("GROUP " + std::to_string(g + 1)).c_str());
    Db_GetConfig()->currentScanGroup = 0;
  }
  void TearDown() override {
    Db_ResetForTest();
    Display_ResetForTest();
    // The process leaves the folder before it is deleted, so later tests do not start in a
    // directory that is gone.
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }

  static void Label(int group, const char *text) {
    char *field = Db_GetConfig()->groupLabels[group];
    // Zeroing the whole field and copying at most one byte less than its size keeps the label
    // terminated; a longer text is cut.
    std::memset(field, 0, kDbGroupLabelSize);
    std::strncpy(field, text, kDbGroupLabelSize - 1);
  }
  // Returns the record's index in the table, found by pointer subtraction, or -1 when the add
  // gives back null. The zeroed record keeps a cut name terminated.
  static int Own(const char *name) {
    OwnAddressRecord r{};
    std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name - 1));
    r.inUse = 1;
    OwnAddressRecord *o = Db_AddOwnAddress(&r);
    return o ? static_cast<int>(o - Db_GetOwnAddressTable()) : -1;
  }
  static int Other(const char *name, int learned = 0) {
    OtherAddressRecord r{};
    std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name - 1));
    r.learned = learned;
    OtherAddressRecord *o = Db_AddOtherAddress(&r);
    return o ? static_cast<int>(o - Db_GetOtherAddressTable()) : -1;
  }
  // A channel in use in the given slot, group 1, USB both ways.
  static ChannelRecord *Channel(int number, int rx, int tx) {
    ChannelRecord r{};
    r.number = static_cast<uint8_t>(number);
    r.rxFrequency = rx;
    r.txFrequency = tx;
    r.rxMode = 1;
    r.txMode = 1;
    r.usage = 3;
    r.power = 100;
    r.scanGroups = 1;
    Db_StoreChannel(&r);
    // The caller gets the database's record, not the local one, so it can go on changing fields
    // there. The number is narrowed to a byte for the store but looked up whole, so keep it within
    // 0 to 255.
    return Db_GetChannel(number);
  }
  // Saves ALE.DAT, forgets the image and reads the file again.
  static void Reopen() {
    // A failed ASSERT returns from this helper only: the test is marked failed but its body runs
    // on. Without the reset before the second open, values could come from memory instead of the
    // file.
    ASSERT_EQ(Db_Save(), 1);
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
  }
  static std::string EventText() { return Display_GetEventText(); }

  std::string before_;
  std::string dir_;
};
#endif
