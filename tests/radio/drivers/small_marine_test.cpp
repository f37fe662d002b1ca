// Furuno, Codan, HF90M, RF3200 and T-BUS commands, written out by hand.
// The two HF90M memory records were worked out byte by byte on paper
// (fields, then the two's complement of their sum).
#include "radio/drivers/small_marine.h"

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

class SmallMarineTest : public DriverTest {
 protected:
  // Furuno stays selected in most tests, because the functions of the other radios are called
  // directly. The reply test selects each type itself, as Radio_OnReply goes by the selected
  // radio.
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_FURUNO);
  }
  // Looks for the bracketed refusal note in the event text. The tests switch command tracing on
  // before the refused call, then check for the note here.
  bool Traced(const std::string& what) {
    return Display_GetEventText().find("[" + what + ": not sent]") != std::string::npos;
  }
};

TEST_F(SmallMarineTest, FurunoFrequencyDigits) {
  // The number is the frequency divided by 10, cut and without leading zeros: 7,100,000 Hz gives
  // 710000 and 99,999,999 Hz gives 9999999. 100,000,000 Hz would make eight digits and is refused.
  Furuno_SetFrequency(7100000);
  Furuno_SetFrequency(14205000);
  Furuno_SetTxFrequency(7150000);
  Furuno_SetFrequency(99999999);
  Furuno_SetTxFrequency(9999999);
  EXPECT_EQ(TakeText(), "FR710000\r | FR1420500\r | FT715000\r | FR9999999\r | FT999999\r");
  Db_SetTraceCommands(1);
  Furuno_SetFrequency(100000000);
  Furuno_SetTxFrequency(123456789);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(Traced("Furuno receive frequency 100000000 Hz does not fit seven digits"));
  EXPECT_TRUE(Traced("Furuno transmit frequency 123456789 Hz does not fit seven digits"));
}

TEST_F(SmallMarineTest, FurunoModesVolumeAndKeying) {
  // EM0 is LSB and also the fallback, reached here by FM, USB_D and CWR.
  const struct {
    int mode;
    const char* text;
  } modes[] = {{MODE_LSB, "EM0\r"}, {MODE_USB, "EM1\r"},   {MODE_CW, "EM4\r"},     {MODE_AM, "EM2\r"},
               {MODE_RTTY, "EM5\r"}, {MODE_FM, "EM0\r"},   {MODE_USB_D, "EM0\r"},  {MODE_CWR, "EM0\r"}};
  for (const auto& m : modes) {
    Furuno_SetMode(m.mode);
    EXPECT_EQ(TakeText(), m.text) << m.mode;
  }
  // The volume is hexadecimal without padding: 10 gives A and 77 gives 4D (4 * 16 + 13). Negative
  // values become 0.
  Furuno_SetVolume(10);
  Furuno_SetVolume(255);
  Furuno_SetVolume(0);
  Furuno_SetVolume(-4);
  Furuno_SetVolume(77);
  Furuno_SetVolume(256);  // past the field's top: the top, not silence
  EXPECT_EQ(TakeText(), "AFA\r | AFFF\r | AF0\r | AF0\r | AF4D\r | AFFF\r");
  Furuno_PttOn();
  Furuno_PttOff();
  EXPECT_EQ(TakeText(), "TXS\r | TXR\r");
}

TEST_F(SmallMarineTest, FurunoLibrary) {
  // Eight calls give six commands: 1 and 8 lie outside the range and are dropped, not moved to its
  // nearest end. The AGC loop below drops -1 and 4 in the same way.
  for (int n = 1; n <= 8; ++n) Furuno_SetBandwidth(n);
  EXPECT_EQ(TakeText(), "BW2\r | BW3\r | BW4\r | BW5\r | BW6\r | BW7\r");
  for (int n = -1; n <= 4; ++n) Furuno_SetAgc(n);
  EXPECT_EQ(TakeText(), "AG0\r | AG1\r | AG2\r | AG3\r");
  // Six calls give four commands: -2 and 0 both send SQ0, 1 and 9 send nothing, and from 10 on the
  // value goes out in hexadecimal.
  Furuno_SetSquelch(-2);
  Furuno_SetSquelch(0);
  Furuno_SetSquelch(1);
  Furuno_SetSquelch(9);
  Furuno_SetSquelch(10);
  Furuno_SetSquelch(255);
  EXPECT_EQ(TakeText(), "SQ0\r | SQ0\r | SQA\r | SQFF\r");
  Furuno_AgcOn();
  Furuno_AgcOff();
  Furuno_SquelchOn();
  Furuno_SquelchOff();
  Furuno_MuteOn();
  Furuno_MuteOff();
  Furuno_SetNoiseBlanker(12);
  Furuno_NoiseBlankerOn();
  Furuno_NoiseBlankerOff();
  Furuno_AttenuatorOn();
  Furuno_AttenuatorOff();
  EXPECT_EQ(TakeText(), "AGS\r | AGR\r | SQS\r | SQR\r | MUS\r | MUR\r | NBC\r | NBS\r | NBR\r | ATS\r | ATR\r");
}

TEST_F(SmallMarineTest, CodanCommands) {
  // Whole kHz, cut and padded to at least four digits: 500,999 Hz gives 0500 and 99,999,999 Hz
  // gives 99999.
  Codan_SetFrequency(7100000);
  Codan_SetFrequency(14205000);
  Codan_SetFrequency(500999);
  Codan_SetFrequency(99999999);
  EXPECT_EQ(TakeText(), "freq 7100\r | freq 14205\r | freq 0500\r | freq 99999\r");
  Db_SetTraceCommands(1);
  Codan_SetFrequency(100000000);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(Traced("Codan frequency 100000000 Hz does not fit five digits"));
  Codan_SetMode(MODE_USB);
  Codan_SetMode(MODE_AM);
  Codan_SetMode(MODE_LSB);
  Codan_SetMode(MODE_CW);
  Codan_SetMode(MODE_USB_D);
  EXPECT_EQ(TakeText(), "mode usb\r | mode am\r | mode lsb\r | mode lsb\r | mode lsb\r");
  Codan_Mute();
  Codan_Unmute();
  Codan_PttOn();
  Codan_PttOff();
  Codan_MuteVoice();
  Codan_SoundOn();
  Codan_SoundOff();
  Codan_SoundNow();
  Codan_Sound();
  EXPECT_EQ(TakeText(),
            "mute selcall\r | mute off\r | ptt on voice\r | ptt off\r | mute voice\r | sound on\r | sound off\r | "
            "sound now\r | sound\r");
}

TEST_F(SmallMarineTest, Hf90mMemorySelection) {
  ChannelRecord r{};
  r.number = 9;
  HF90M_SelectMemory(&r);  // not in use
  HF90M_SelectMemory(nullptr);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  r.inUse = 1;
  // The radio's number is one higher than the channel's and in hexadecimal: 9 gives 0A, 0 gives 01
  // and 100 gives 65.
  HF90M_SelectMemory(&r);
  r.number = 0;
  HF90M_SelectMemory(&r);
  r.number = 100;
  HF90M_SelectMemory(&r);
  HF90M_SendV(5);
  HF90M_SendV(0xAB);
  EXPECT_EQ(TakeText(), "C0A\r\n | C01\r\n | C65\r\n | V05\r\n | VAB\r\n");
  HF90M_Close();
  EXPECT_EQ(TakeFrames(), "1B 1B 1B");
}

TEST_F(SmallMarineTest, Hf90mMemoryRecords) {
  ChannelRecord a{};
  a.number = 1;
  a.rxFrequency = a.txFrequency = 7100000;
  a.rxMode = MODE_USB;
  // Room for the 27 characters of a record and the closing zero: colon, count, address, type,
  // eight data bytes and checksum.
  char out[28];
  ASSERT_TRUE(HF90M_MemoryRecord(a, out));
  // The address is the channel number times 8. After the first data byte come receive and transmit
  // frequency in units of 100 Hz, 20 bits each, lowest bits first: 71000 is 11558 hex, so both
  // fields read 58 15 81 55 11. Then comes the channel number plus one, 02 00. The bytes add up to
  // 17E hex, and the two's complement of 7E is the checksum 82.
  EXPECT_STREQ(out, ":08000800185815815511020082");
  // From channel 32 on the address needs its high byte.
  ChannelRecord b{};
  b.number = 40;
  b.rxFrequency = 14205000;
  b.txFrequency = 14210000;
  b.rxMode = MODE_LSB;
  ASSERT_TRUE(HF90M_MemoryRecord(b, out));
  EXPECT_STREQ(out, ":0801400000E22A42B12229006D");
  // 20 bits of 100 Hz end at 104 857 500 Hz.
  b.rxFrequency = 104857599;
  // 104,857,599 Hz is cut to 1,048,575 units, FFFFF hex, the largest 20-bit value; one Hz more
  // needs a 21st bit.
  EXPECT_TRUE(HF90M_MemoryRecord(b, out));
  b.rxFrequency = 104857600;
  EXPECT_FALSE(HF90M_MemoryRecord(b, out));
}

TEST_F(SmallMarineTest, Hf90mUploadSendsChannelsInUse) {
  MakeChannel(1, 7100000, MODE_USB, 7100000, MODE_USB);
  MakeChannel(40, 14205000, MODE_LSB, 14210000, MODE_LSB);
  MakeChannel(41, 110000000, MODE_LSB, 7000000, MODE_LSB);  // does not fit: left out
  HF90M_UploadMemories();
  // The order matters to the expectation: the L line, one record per channel that fits, the end
  // record of the Intel HEX format, then V05.
  EXPECT_EQ(TakeText(), "L1808\r\n | :08000800185815815511020082\r\n | :0801400000E22A42B12229006D\r\n | "
                        ":00000001FF\r\n | V05\r\n");
}

TEST_F(SmallMarineTest, Rf3200Channels) {
  // 0 is raised to 1, and two digits are a minimum width, so 100 goes out with three.
  RF3200_SelectMemory(0);
  RF3200_SelectMemory(1);
  RF3200_SelectMemory(9);
  RF3200_SelectMemory(10);
  RF3200_SelectMemory(100);
  EXPECT_EQ(TakeText(), "CH 01\r | CH 01\r | CH 09\r | CH 10\r | CH 100\r");
}

TEST_F(SmallMarineTest, TbusFrames) {
  ChannelRecord r{};
  r.rxFrequency = 14205000;
  r.rxMode = MODE_USB;
  r.txFrequency = 7102530;
  r.txMode = MODE_LSB;
  TBus_SetChannel(&r);
  TBus_SetTxChannel(&r);
  // After the opcode come the mode byte and eight digits of Hz, two to a byte, highest first:
  // 7,102,530 Hz gives 07 10 25 30. C2 takes the receive side of the record, C3 the transmit side.
  EXPECT_EQ(TakeFrames(), "C2 24 14 20 50 00 | C3 14 07 10 25 30");
  // Here the fallback is the USB byte 24, not the LSB one: FM and CWR end there.
  const struct {
    int mode;
    uint8_t byte;
  } modes[] = {{MODE_LSB, 0x14}, {MODE_RTTY, 0x14}, {MODE_CW, 0x44}, {MODE_AM, 0x34},
               {MODE_USB, 0x24}, {MODE_FM, 0x24},   {MODE_CWR, 0x24}};
  for (const auto& m : modes) EXPECT_EQ(TBus_ModeByte(m.mode), m.byte) << m.mode;
  Db_SetTraceCommands(1);
  r.rxFrequency = 100000000;
  TBus_SetChannel(&r);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(Traced("TBus receive frequency 100000000 Hz does not fit eight digits"));
}

// Every reply releases the command in flight, whatever it holds.
TEST_F(SmallMarineTest, RepliesReleaseTheQueue) {
  const int types[] = {RADIO_FURUNO, RADIO_CODAN, RADIO_HF90M, RADIO_RF3200, RADIO_TBUS};
  for (int type : types) {
    UseType(type);
    // The RF3200 commands only fill the queue, whichever radio is selected; what is tested is how
    // the selected type treats the reply.
    RF3200_SelectMemory(3);
    RF3200_SelectMemory(4);
    ASSERT_EQ(Radio_CatQueue().Waiting(), 2) << type;
    const uint8_t reply[] = {'?', 0x0D, 0x00};
    Radio_OnReply(reply, 2);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1) << type;
    // The second command is still waiting, and bytes may already be on the line; both are cleared
    // so that the next type starts from nothing.
    Radio_CatQueue().Reset();
    pty_.ReadFromStation(50);
  }
}

}  // namespace
