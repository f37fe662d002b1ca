// Kenwood TS family: commands per builder, expected texts worked out by hand.
#include "radio/drivers/kenwood.h"

#include "driver_capture.h"

namespace {

using KenwoodTest = DriverTest;

// TakeText joins the waiting commands with " | " in the order they were queued and leaves nothing
// behind, so each check sees just what was built since the last one. Hertz are padded with zeros
// to eleven digits: 7102500 becomes 00007102500, and 0 still gives a full field.
TEST_F(KenwoodTest, FrequencyField) {
  UseType(53);
  Kenwood_SetFrequency(Radio_NextCommandSlot(), 14070000);
  Kenwood_SetTxFrequency(Radio_NextCommandSlot(), 7102500);
  Kenwood_SetFrequency(Radio_NextCommandSlot(), 999999999);
  Kenwood_SetFrequency(Radio_NextCommandSlot(), 0);
  EXPECT_EQ(TakeText(), "FA00014070000; | FB00007102500; | FA00999999999; | FA00000000000;");
  // From 1 GHz up the field would need another digit: nothing is sent.
  Kenwood_SetFrequency(Radio_NextCommandSlot(), 1000000000);
  // A slot has already been taken when the builder refuses. The empty text shows that such a slot
  // must not go out as an empty frame.
  Kenwood_SetTxFrequency(Radio_NextCommandSlot(), 1296000000);
  EXPECT_EQ(TakeText(), "");
}

// The model is an argument of the builder, so one table can mix models without a UseType call for
// each row.
struct ModeCase {
  int mode;
  int model;
  const char* text;
};

// Modes 21 and 22 send the same MD digit as 0 and 1; the command before it tells them apart, DA on
// model 21 and MS on model 22. Modes 0 and 1 must switch data off explicitly (DA0 or MS01000), or
// the radio would stay in data mode. Models 20 and 9 get MD alone, and 4, 7 and 14 end up as MD2.
TEST_F(KenwoodTest, ModesWithTheModelsDataModeCommand) {
  const ModeCase cases[] = {
      {21, 21, "DA1; | MD1;"},     {22, 21, "DA1; | MD2;"},     {0, 21, "DA0; | MD1;"},
      {1, 21, "DA0; | MD2;"},      {1, 22, "MS01000; | MD2;"},  {22, 22, "MS10010; | MD2;"},
      {22, 20, "MD2;"},            {0, 9, "MD1;"},              {2, 21, "MD3;"},
      {3, 21, "MD4;"},             {4, 21, "MD2;"},             {5, 21, "MD5;"},
      {6, 21, "MD6;"},             {7, 21, "MD2;"},             {8, 21, "MD7;"},
      {9, 21, "MD8;"},             {10, 21, "MD9;"},            {14, 22, "MD2;"},
  };
  for (const ModeCase& c : cases) {
    Kenwood_SetMode(Radio_NextCommandSlot(), c.mode, c.model);
    EXPECT_EQ(TakeText(), c.text) << "mode " << c.mode << " model " << c.model;
  }
}

TEST_F(KenwoodTest, ParameterCommands) {
  Kenwood_SetVolume(Radio_NextCommandSlot(), 7);
  Kenwood_SetVolume(Radio_NextCommandSlot(), 100);
  Kenwood_SetVolume(Radio_NextCommandSlot(), 255);
  Kenwood_SelectRxVfo(Radio_NextCommandSlot(), 0);
  Kenwood_SelectTxVfo(Radio_NextCommandSlot(), 1);
  Kenwood_SelectRxVfo(Radio_NextCommandSlot(), 2);
  Kenwood_SendSL(Radio_NextCommandSlot(), 4);
  Kenwood_SendSH(Radio_NextCommandSlot(), 8);
  // The two arguments are translated separately into three-digit codes: 0 and 4 give 001 and 007,
  // 6 and 1 give 010 and 002. So 1 is accepted as the second argument though it is refused as the
  // first.
  Kenwood_SendFL(Radio_NextCommandSlot(), 0, 4);
  Kenwood_SendFL(Radio_NextCommandSlot(), 6, 1);
  EXPECT_EQ(TakeText(),
            "AG0007; | AG0100; | AG0255; | FR0; | FT1; | FR2; | SL04; | SH08; | FL001007; | FL010002;");
  Kenwood_SendFL(Radio_NextCommandSlot(), 1, 4);  // no filter code 1 in the first place
  EXPECT_EQ(TakeText(), "");
}

TEST_F(KenwoodTest, KeyingAndQuery) {
  Kenwood_QueryId(Radio_NextCommandSlot());
  Kenwood_PttOn(Radio_NextCommandSlot());
  Kenwood_PttOnTX0(Radio_NextCommandSlot());
  Kenwood_PttOnTX1(Radio_NextCommandSlot());
  Kenwood_PttOnTX1Copy(Radio_NextCommandSlot());
  Kenwood_PttOff(Radio_NextCommandSlot());
  EXPECT_EQ(TakeText(), "ID; | TX; | TX0; | TX1; | TX1; | RX;");
}

// These steps take no slot argument, so they fit a plain void() table; each must queue exactly one
// command.
TEST_F(KenwoodTest, FixedInitialisationSteps) {
  struct {
    void (*fn)();
    const char* text;
  } cases[] = {
      {Kenwood_SendAI0, "AI0;"},     {Kenwood_SendSC0, "SC0;"},       {Kenwood_SendRT0, "RT0;"},
      {Kenwood_SendXT0, "XT0;"},     {Kenwood_SendSL00, "SL00;"},     {Kenwood_SendSH00, "SH00;"},
      {Kenwood_SendSB0, "SB0;"},     {Kenwood_SendMX0, "MX0;"},       {Kenwood_SendAN1, "AN1;"},
      {Kenwood_SendBC0, "BC0;"},     {Kenwood_SendEQ0, "EQ0;"},       {Kenwood_SendGT062, "GT062;"},
      {Kenwood_SendNR0, "NR0;"},     {Kenwood_SendNT0, "NT0;"},       {Kenwood_SendPR0, "PR0;"},
      {Kenwood_SendRA00, "RA00;"},   {Kenwood_SendAL000, "AL000;"},   {Kenwood_SendAM0, "AM0;"},
      {Kenwood_SendDL000, "DL000;"}, {Kenwood_SendGT002, "GT002;"},   {Kenwood_SendGT001, "GT001;"},
      {Kenwood_SendDA1, "DA1;"},     {Kenwood_SendDA0, "DA0;"},       {Kenwood_SendMS10010, "MS10010;"},
      {Kenwood_SendMS01000, "MS01000;"},
  };
  for (auto& c : cases) {
    c.fn();
    EXPECT_EQ(TakeText(), c.text);
  }
}

TEST_F(KenwoodTest, EveryReplyAcknowledges) {
  Kenwood_PttOn(Radio_NextCommandSlot());
  Kenwood_PttOff(Radio_NextCommandSlot());
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  // Even the "?;" reply releases one waiting command, and only one. The length 2 leaves out the
  // string's closing NUL.
  const uint8_t reply[] = "?;";
  Kenwood_OnReply(reply, 2);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeText();
}

}  // namespace
