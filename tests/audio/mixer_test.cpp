// Mixer arithmetic and selection against a fake card.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/audio.h"
#include "platform/mixer.h"

namespace {

// Drives the mixer functions against a card that exists only in memory. A factory hook makes
// Mixer_Open get FakeMixer objects, which hold nothing but their direction and keep all else in
// the shared g_card. That global is both the script, with its items, maxima and open failures, and
// the record of what was set, so it can be read whatever becomes of the devices. A test therefore
// changes g_card before Mixer_Open and reads it afterwards, while failures are looked for in the
// event display's text.
struct FakeCard {
  std::vector<std::string> items;  // capture selector items; empty: no selector
  // The top value of each control. A negative one makes SetVolume fail, which is how a test takes
  // a control away.
  long micMax = 65535, lineMax = 65535, waveMax = 65535;
  bool failOpenCapture = false, failOpenPlayback = false;
  // What the station set.
  std::map<int, long> volume;
  // One flag per selector item, in the order of items. The call count shows when nothing was sent,
  // which an unchanged vector could not.
  std::vector<int> selected;
  int selectCalls = 0;
};

FakeCard g_card;

class FakeMixer : public MixerDevice {
 public:
  explicit FakeMixer(bool capture) : capture_(capture) {}
  bool InputSelectItems(std::vector<std::string> *items) override {
    if (!capture_ || g_card.items.empty()) return false;
    *items = g_card.items;
    return true;
  }
  int SetInputSelect(const std::vector<int> &values) override {
    g_card.selected = values;
    ++g_card.selectCalls;
    return 0;
  }
  // Wave-out exists only on the playback side, microphone and line only on the capture side; the
  // wrong side answers -1 as if the control were missing.
  long VolumeMax(MixerVolume which) override {
    if (which == MIXER_VOLUME_WAVEOUT) return capture_ ? -1 : g_card.waveMax;
    if (!capture_) return -1;
    return which == MIXER_VOLUME_MIC ? g_card.micMax : g_card.lineMax;
  }
  int SetVolume(MixerVolume which, long value) override {
    long max = VolumeMax(which);
    if (max < 0) return -1;
    g_card.volume[which] = PlatformMixer_Clamp(value, max);
    return 0;
  }

 private:
  bool capture_;
};

int FakeOpen(const std::string &, bool capture, std::unique_ptr<MixerDevice> *out) {
  // The direction picks which failure flag counts, so one side can fail while the other opens. On
  // failure *out is left as it was.
  if (capture ? g_card.failOpenCapture : g_card.failOpenPlayback) return MIXER_ERR_OPEN;
  *out = std::make_unique<FakeMixer>(capture);
  return MIXER_OK;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_card = FakeCard{};
    g_card.items = {"Line", "Microphone", "CD"};
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    // Failure texts reach the event display only while this is on.
    remoteTraceEnabled = 1;
    Mixer_ResetForTest();
    PlatformMixer_SetFactory(&FakeOpen);
  }
  void TearDown() override {
    // The mixer is closed while the fake factory is still installed; clearing the factory then
    // keeps it from reaching later tests in the same process.
    Mixer_Close();
    PlatformMixer_SetFactory(nullptr);
    remoteTraceEnabled = 0;
    Db_ResetForTest();
  }
};

TEST_F(MixerTest, OpenAppliesConfiguredLevelsAndInput) {
  Db_GetConfig()->txAudioLevel = 50;
  Db_GetConfig()->rxAudioLevel = 20;
  Db_GetConfig()->micInput = 1;
  Mixer_Open();
  // 65535 / 100 = 655 per percent.
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_WAVEOUT], 50 * 655);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_MIC], 20 * 655);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_LINE], 20 * 655);
  EXPECT_EQ(g_card.selected, (std::vector<int>{0, 1, 0}));
}

TEST_F(MixerTest, SpeakerLevelTable) {
  Mixer_Open();
  struct Case {
    int percent;
    long expected;
  } cases[] = {{0, 0}, {1, 655}, {100, 65500}, {150, 65500}, {-5, 0}, {37, 24235}};
  for (const Case &c : cases) {
    Mixer_SetSpeakerLevel(c.percent);
    EXPECT_EQ(g_card.volume[MIXER_VOLUME_WAVEOUT], c.expected) << c.percent;
  }
}

TEST_F(MixerTest, InputLevelIsClampedTo0To100Percent) {
  g_card.micMax = 100;   // steps of 1
  g_card.lineMax = 255;  // its own maximum: steps of 2
  Mixer_Open();
  Mixer_SetInputLevel(40);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_MIC], 40);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_LINE], 80);
  // The options take levels up to 255: above 100 % is the top percent,
  // 100 steps of each control, not the control's end.
  Mixer_SetInputLevel(150);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_MIC], 100);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_LINE], 200);
  Mixer_SetInputLevel(-5);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_MIC], 0);
  EXPECT_EQ(g_card.volume[MIXER_VOLUME_LINE], 0);
}

// "Mic 1" and "Mic 2" both match the microphone, and the later one, item 2, wins; for the line,
// "Linein 2" at item 3 wins over "Line".
TEST_F(MixerTest, SelectionUsesLastMatchingItems) {
  g_card.items = {"Mic 1", "Line", "Mic 2", "Linein 2"};
  Mixer_Open();
  Mixer_SelectMic();
  EXPECT_EQ(g_card.selected, (std::vector<int>{0, 0, 1, 0}));
  Mixer_SelectLine();
  EXPECT_EQ(g_card.selected, (std::vector<int>{0, 0, 0, 1}));
}

TEST_F(MixerTest, NoMicItemKeepsTheEarlierItem) {
  g_card.items = {"CD", "Line"};
  Mixer_Open();
  Mixer_SelectMic();  // item 0, the value at first open
  EXPECT_EQ(g_card.selected, (std::vector<int>{1, 0}));
}

TEST_F(MixerTest, SelectInputStoresEveryValue) {
  Mixer_Open();
  // Counted after the open, because opening selects an input itself. Value 2 is stored and
  // returned but sends nothing to the card, while 0 selects the line item.
  int before = g_card.selectCalls;
  Mixer_SelectInput(2);
  EXPECT_EQ(Db_GetConfig()->micInput, 2);
  EXPECT_EQ(g_card.selectCalls, before);
  EXPECT_EQ(Mixer_ApplyInputSelect(), 2);
  EXPECT_EQ(g_card.selectCalls, before);
  Mixer_SelectInput(0);
  EXPECT_EQ(Db_GetConfig()->micInput, 0);
  EXPECT_EQ(g_card.selected, (std::vector<int>{1, 0, 0}));
}

TEST_F(MixerTest, FailuresAreTracedOnly) {
  g_card.failOpenCapture = true;
  g_card.items.clear();
  Mixer_Open();
  std::string text = Display_GetEventText();
  EXPECT_NE(text.find("Error Opening Input Mixer ID\n"), std::string::npos);
  EXPECT_NE(text.find("Mic to Wavein Level failed\n"), std::string::npos);
  EXPECT_NE(text.find("Line to Wavein Level failed\n"), std::string::npos);
  Mixer_SelectLine();
  EXPECT_NE(Display_GetEventText().find("Unable to Select Line Input\n"), std::string::npos);

  // Without the remote trace nothing is shown.
  Mixer_Close();
  // The card still fails as before, so once the old text is cleared an empty display can only come
  // from the trace being off.
  Display_ResetForTest();
  remoteTraceEnabled = 0;
  Mixer_Open();
  EXPECT_EQ(Display_GetEventText(), "");
}

TEST_F(MixerTest, MissingControlsAreReportedByNumber) {
  // Both devices open here and only their controls are missing, so the messages differ from those
  // of a failed open.
  g_card.micMax = -1;
  g_card.lineMax = -1;
  g_card.waveMax = -1;
  Mixer_Open();
  std::string text = Display_GetEventText();
  EXPECT_NE(text.find("Error getLineControls 198\n"), std::string::npos);
  EXPECT_NE(text.find("Error getLineControls 214\n"), std::string::npos);
  EXPECT_NE(text.find("Error getLineControls 331\n"), std::string::npos);
  EXPECT_NE(text.find("Wave-out to speaker level failed\n"), std::string::npos);
}

TEST(MixerPlatform, NonCardRoutesHaveNoMixer) {
  PlatformMixer_SetFactory(nullptr);
  std::unique_ptr<MixerDevice> dev;
  EXPECT_EQ(PlatformMixer_Open("sim", true, &dev), MIXER_ERR_NO_ID);
  EXPECT_EQ(PlatformMixer_Open("/tmp/x.wav", false, &dev), MIXER_ERR_NO_ID);
  EXPECT_EQ(dev, nullptr);
  // A maximum below zero gives 0, not the maximum itself.
  EXPECT_EQ(PlatformMixer_Clamp(70000, 65535), 65535);
  EXPECT_EQ(PlatformMixer_Clamp(-3, 65535), 0);
  EXPECT_EQ(PlatformMixer_Clamp(5, -1), 0);
}

}  // namespace
