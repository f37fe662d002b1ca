// Received payload collections: DTM and DBM bytes kept apart, resets that
// drop a partial payload, and a payload longer than the collection.
#include <gtest/gtest.h>

#include "../msg/data_msg_fixture.h"

namespace {

using namespace dmtest;

class RxCollect : public ::testing::Test {
 protected:
  FreshMessages ale_;
  Port ui;
};

TEST_F(RxCollect, DtmAndDbmBytesAreSeparatePayloads) {
  DtmRx_PutDbmBits(0xAB0, 8);      // DBM: 0xAB
  DtmRx_PutBits(0x18 << 13, 8);    // DTM: 0x18 in bits 20-13
  DtmRx_PutDbmBits(0xCD0, 8);      // DBM: 0xCD
  DtmRx_FlushBytes();
  DtmRx_FlushDbmBytes();
  ASSERT_EQ(Payloads().size(), 2u);
  EXPECT_EQ(Payloads()[0].bytes, (std::vector<uint8_t>{0x18}));
  EXPECT_EQ(Payloads()[0].dbm, 0);
  EXPECT_EQ(Payloads()[1].bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(Payloads()[1].dbm, 1);
}

TEST_F(RxCollect, ResetsDropPartialPayloads) {
  DtmRx_PutDbmBits(0xAB0, 8);
  DtmRx_PutBits(0x1FFFFF, 21);
  Dbm_Reset();
  DtmRx_ResetMessage();
  DtmRx_FlushBytes();
  DtmRx_FlushDbmBytes();
  EXPECT_TRUE(Payloads().empty());
}

TEST_F(RxCollect, PayloadLongerThanTheCollectionIsDropped) {
  // 500001 bytes in 12-bit runs: 8 bits x 500001 = 333334 runs of 12.
  for (int i = 0; i < 333334; ++i) DtmRx_PutDbmBits(0x5A5, 12);
  EXPECT_EQ(ui.CountEvents("ERROR received data message longer than 500000 bytes dropped"), 1);
  DtmRx_FlushDbmBytes();
  EXPECT_TRUE(Payloads().empty());
  // The next payload is collected again.
  DtmRx_PutDbmBits(0x420, 8);
  DtmRx_FlushDbmBytes();
  ASSERT_EQ(Payloads().size(), 1u);
  EXPECT_EQ(Payloads()[0].bytes, (std::vector<uint8_t>{0x42}));
}

// Where the last data came from: nothing yet, then each message read, and the
// data link's mark until the next message read here.
TEST_F(RxCollect, TheSourceOfTheLastDataReceivedIsKept) {
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_NONE);
  DtmRx_FlushBytes();  // nothing collected: nothing received
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_NONE);
  DtmRx_PutBits(0x18 << 13, 8);
  DtmRx_FlushBytes();
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_DTM);
  AleRx_SetDataSourceDlp();
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_FS1052);
  DtmRx_PutDbmBits(0xAB0, 8);
  DtmRx_FlushDbmBytes();
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_DBM);
  AleRx_SetDataSourceDlp();
  // A DBM text, then a DTM text.
  DtmRx_NewDbmText();
  DtmRx_AddTextChar('A');
  DtmRx_FlushText();
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_DBM);
  DtmRx_NewDtmText();
  DtmRx_AddTextChar('B');
  DtmRx_FlushText();
  EXPECT_EQ(AleRx_GetDataSource(), ALE_RX_DATA_DTM);
}

TEST_F(RxCollect, EmptyFlushHandsNothingOn) {
  DtmRx_FlushBytes();
  DtmRx_FlushDbmBytes();
  EXPECT_TRUE(Payloads().empty());
}

}  // namespace
