// The tuning, PTT and muting rules around the per-type tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/display/display.h"
#include "radio/drivers/driver_frame.h"
#include "radio/command_queue.h"
#include "radio/radio_calls.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"
#include "radio_fixture.h"

namespace {

// Calls the tuning, PTT, voice, volume, muting, scan and close entry points and checks the order
// of the driver calls they log, together with the state they leave behind. The four channels are
// stored afresh for each test. The CAT port stays closed unless a test opens it, which matters
// because keying and muting by lines depend on it. Observe() is often called late, so that the
// preparing calls stay out of the log.
class RulesTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    ch1 = MakeChannel(1, 14070000, 1, 14070000, 1);
    ch2 = MakeChannel(2, 7100000, 1, 7100000, 1);
    ch3 = MakeChannel(3, 3600000, 0, 3600000, 0);
    // Usage 0 makes this channel receive-only; the other three take the default usage 3.
    rxOnly = MakeChannel(4, 10000000, 1, 10000000, 1, 0);
  }
  // These point at records in the channel table and are not owned here; storing a channel again
  // changes what they show.
  ChannelRecord *ch1, *ch2, *ch3, *rxOnly;
  PtyPair pty;
};

TEST_F(RulesTest, ModeIsSentOnlyWhenItChangesOrIsForced) {
  Cfg()->radioType = 20;
  Observe();
  // The first tune has no earlier channel to compare with, so it sends the mode. Channel 2 has the
  // same mode 1 and gets a frequency only, then channel 3 changes to 0 and gets both.
  Radio_TuneChannel(ch1);
  Radio_TuneChannel(ch2);  // same mode
  Radio_TuneChannel(ch3);  // LSB
  EXPECT_EQ(Log(),
            "Civ_SetFrequency(14070000); Civ_SetMode(1); Civ_SetFrequency(7100000); "
            "Civ_SetFrequency(3600000); Civ_SetMode(0)");
  ClearLog();
  // The force flag works once: the first tune sends the mode and clears it, and the second sends
  // the frequency alone.
  Cfg()->forceModeUpdate = 1;
  Radio_TuneChannel(ch3);
  EXPECT_EQ(Cfg()->forceModeUpdate, 0);
  Radio_TuneChannel(ch3);
  EXPECT_EQ(Log(), "Civ_SetFrequency(3600000); Civ_SetMode(0); Civ_SetFrequency(3600000)");
  EXPECT_EQ(Radio_LastTunedChannel(), ch3);
  EXPECT_EQ(Radio_LastRxFrequency(), 3600000);
  EXPECT_EQ(Db_GetCurrentChannel(), 3);
}

// The test compares with the remembered record where it stands in the
// channel table: an edit of that channel counts.
TEST_F(RulesTest, ModeChangeTestSeesAnEditOfTheRememberedChannel) {
  Cfg()->radioType = RADIO_IC746PRO;
  Radio_TuneChannel(ch1);  // USB, remembered
  ChannelRecord edited = *ch1;
  edited.rxMode = 0;
  // Storing overwrites the record that was remembered. The next tune compares mode 1 with the
  // edited 0 and sends the mode, although the radio was last set to 1.
  Db_StoreChannel(&edited);  // channel 1 now receives LSB
  Observe();
  Radio_TuneChannel(ch2);  // USB again, but the remembered record says LSB
  EXPECT_EQ(Log(), "Civ_SetFrequency(7100000); Civ_SetMode(1)");
}

// Every type tunes with the mode only when the test says so: tuning twice to
// the same mode sends no mode the second time (except where a type sends it
// on every tune), and with forceModeUpdate it is sent again.
TEST_F(RulesTest, ModeIsNotResentForTheSameModeOnAnyType) {
  for (int type : {RADIO_GENERIC_ICOM, RADIO_IC703, RADIO_KENWOOD, RADIO_WJCSMA, RADIO_ICOM_ICOM, RADIO_FT650,
                   RADIO_CODAN, RADIO_TK80}) {
    Cfg()->radioType = type;
    Cfg()->radioMemoryChannels = 0;
    // This tune runs unobserved and only makes channel 1, with the same mode as channel 2, the
    // remembered one.
    Radio_TuneChannel(ch1);
    ClearLog();
    Observe();
    Radio_TuneChannel(ch2);
    Radio_SetCallObserverForTest(nullptr);
    // Searching for the bare SetMode fits the drivers' different prefixes and argument forms.
    EXPECT_EQ(Log().find("SetMode"), std::string::npos) << "type " << type << ": " << Log();
    ClearLog();
    Cfg()->forceModeUpdate = 1;
    Observe();
    Radio_TuneChannel(ch2);
    Radio_SetCallObserverForTest(nullptr);
    EXPECT_NE(Log().find("SetMode"), std::string::npos) << "type " << type << ": " << Log();
  }
}

TEST_F(RulesTest, TypeWithoutEntryStillMakesTheChannelCurrent) {
  // Type 0 has nothing to send, but the shared bookkeeping still runs: current channel, last
  // frequency and the clearing of the force flag.
  Cfg()->radioType = 0;
  Cfg()->forceModeUpdate = 1;
  Observe();
  Radio_TuneChannel(ch2);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Db_GetCurrentChannel(), 2);
  EXPECT_EQ(Cfg()->forceModeUpdate, 0);
  EXPECT_EQ(Radio_LastRxFrequency(), 7100000);
}

TEST_F(RulesTest, SecondRadioLeavesTheConfiguredTypeAlone) {
  Cfg()->radioType = 158;
  Radio_TuneChannel(ch1);
  Radio_SetFrequency(7000000);
  Radio_SetMode(1);
  EXPECT_EQ(Cfg()->radioType, 158);
  EXPECT_EQ(Radio_GetAddressType(), 158);
}

// Only while the transmit radio's commands are built does the address type
// read 159; the configured type never changes.
int g_wrongAddressType = 0;
// Runs as the observer, inside each logged step, so it sees the address type at the moment a
// command is built. An entry starting with "2:" belongs to the second radio and must find 159;
// other entries must find the configured type. Mismatches are counted, and the entry is then
// logged as usual.
void CheckAddressType(const char* entry) {
  const bool second = std::string(entry).compare(0, 2, "2:") == 0;
  const int want = second ? RADIO_SECOND_RADIO : Db_GetConfig()->radioType;
  if (Radio_GetAddressType() != want) ++g_wrongAddressType;
  RecordCall(entry);
}

TEST_F(RulesTest, SecondRadioIsAddressedOnlyForItsOwnCommands) {
  OpenCatOnPty(pty);
  Cfg()->pttUseCat = 1;
  for (int type : {RADIO_ICOM_ICOM, RADIO_WJCSMA_ICOM}) {
    Cfg()->radioType = type;
    g_wrongAddressType = 0;
    ClearLog();
    Radio_SetCallObserverForTest(CheckAddressType);
    Radio_TuneChannel(ch3);
    Radio_SetFrequencyAndMode(ch1);
    Radio_SetFrequency(7000000);
    Radio_SetMode(1);
    Radio_PttOn();
    Radio_PttOff();
    Radio_SetCallObserverForTest(nullptr);
    EXPECT_EQ(g_wrongAddressType, 0) << type;
    // Proves that the second radio was addressed at all; without a "2:" entry a count of zero
    // mismatches would say little.
    EXPECT_NE(Log().find("2:Civ_PttOn()"), std::string::npos) << Log();
    EXPECT_EQ(Cfg()->radioType, type);
    EXPECT_EQ(Radio_GetAddressType(), type);
    // The commands of this type were not answered, so they are cleared before the next type runs.
    Radio_CatQueue().Reset();
  }
}

// With the memory-channel option the types that keep memories are tuned by
// the channel number alone; without it none of them selects a memory.
TEST_F(RulesTest, MemoryOptionTunesByTheChannelNumberAlone) {
  const std::vector<int> memoryTypes = {RADIO_MICOM,  RADIO_RF350ALK, RADIO_RF350ALK_TNC, RADIO_TRP8250,
                                        RADIO_XK2100, RADIO_TK80,     RADIO_TK90,         RADIO_TK90_HS,
                                        RADIO_JSB196, RADIO_JSB176,   RADIO_JSB196GM};
  ChannelRecord* ch9 = MakeChannel(9, 14070000, 1, 14070000, 1);
  for (int type = 0; type <= RADIO_TYPE_MAX; ++type) {
    if (type == RADIO_SGC2000) continue;  // it tunes after its BREAK steps, by the same rule (line pulse tests)
    const bool keepsMemories = std::find(memoryTypes.begin(), memoryTypes.end(), type) != memoryTypes.end();
    for (int option : {1, 0}) {
      // Puts radio control back to its start-up state, so no remembered channel or mode carries
      // over from the previous type or option.
      Radio_ResetForTest();
      Cfg()->radioType = type;
      Cfg()->radioMemoryChannels = option;
      ClearLog();
      Observe();
      Radio_TuneChannel(ch9);
      Radio_SetCallObserverForTest(nullptr);
      const std::string log = Log();
      // Drivers log the selection in two forms, with and without a slot argument, and either
      // counts.
      const bool selects = log.find("SelectMemory(9)") != std::string::npos ||
                           log.find("SelectMemory(slot,9)") != std::string::npos;
      // The checks apply to the listed types; the others are only run through the tune.
      if (keepsMemories && option == 1) {
        EXPECT_TRUE(selects) << type << ": " << log;
        EXPECT_EQ(log.find("SetFrequency"), std::string::npos) << type << ": " << log;
        EXPECT_EQ(log.find("SetMode"), std::string::npos) << type << ": " << log;
        EXPECT_EQ(log.find("SetChannel"), std::string::npos) << type << ": " << log;
      } else if (keepsMemories) {
        EXPECT_FALSE(selects) << type << ": " << log;
      }
    }
  }
}

TEST_F(RulesTest, Ft920DataSendsFrequencies2125HzLow) {
  Cfg()->radioType = 75;
  Observe();
  Radio_SetFrequency(14070000);
  // 14070000 - 2125 = 14067875.
  EXPECT_EQ(Log(), "FT920_SetFrequency(14067875)");
}

TEST_F(RulesTest, IcomMarineRtTransmitModeFollowsTheRememberedRecord) {
  Cfg()->radioType = 45;
  Radio_TuneChannel(ch1);  // USB/USB
  // Receive mode 1 matches channel 1, but transmit mode 0 does not. The log therefore holds a
  // single mode command, carrying the transmit mode 0.
  ChannelRecord* splitMode = MakeChannel(6, 14070000, 1, 14070000, 0);
  Observe();
  Radio_TuneChannel(splitMode);
  EXPECT_EQ(Log(),
            "IcomMarine_SetFrequency(slot,14070000); IcomMarine_SetTxFrequency(slot,14070000); "
            "IcomMarine_SetMode(slot,0)");
  EXPECT_EQ(Radio_LastTunedChannel(), splitMode);
}

TEST_F(RulesTest, ReceiveOnlyChannelNeverKeys) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 20;
  Cfg()->pttUseCat = 1;
  Radio_TuneChannel(rxOnly);
  Observe();
  Radio_PttOn();
  Radio_VoicePttOn();
  // The empty log means that the refusal comes before the display step as well as before any
  // driver call.
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Radio_IsPttOn(), 0);
  EXPECT_NE(Display_GetStatusTxRxText(), "TX");
}

TEST_F(RulesTest, PttByLinesOnTheCatOrThePttPort) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 20;
  // With CAT keying off, PTT goes by the port lines, and RTS and DTR each follow their own option.
  Cfg()->pttUseCat = 0;
  Cfg()->pttUseRts = 1;
  Cfg()->pttUseDtr = 1;
  Radio_TuneChannel(ch1);
  Radio_PttOn();
  EXPECT_TRUE(CatPort.Rts());
  EXPECT_TRUE(CatPort.Dtr());
  EXPECT_EQ(Radio_IsPttOn(), 1);
  EXPECT_EQ(Display_GetStatusTxRxText(), "TX");
  Radio_PttOff();
  EXPECT_FALSE(CatPort.Rts());
  EXPECT_FALSE(CatPort.Dtr());
  EXPECT_EQ(Display_GetStatusTxRxText(), "RX");
  // A separate PTT port keys instead.
  PtyPair ptt;
  ASSERT_TRUE(ptt.Open());
  Serial_SetPortPath(4, ptt.path.c_str());
  // Port 4 now differs from CAT port 3, so keying moves to PttPort. The CAT port stays open,
  // because a closed one blocks keying even here.
  Cfg()->pttPort = 4;
  ASSERT_EQ(Radio_OpenPortSteps(PttPort, 4, nullptr), SERIAL_OK);
  Cfg()->pttUseDtr = 0;
  Radio_PttOn();
  EXPECT_TRUE(PttPort.Rts());
  EXPECT_FALSE(PttPort.Dtr());
  EXPECT_FALSE(CatPort.Rts());
  Radio_PttOff();
  EXPECT_FALSE(PttPort.Rts());
}

TEST_F(RulesTest, ClosedCatPortKeysNothingEvenOnASeparatePttPort) {
  PtyPair ptt;
  ASSERT_TRUE(ptt.Open());
  Serial_SetPortPath(4, ptt.path.c_str());
  // Port 3 is configured but not opened, while the PTT port is open and ready. Keying must still
  // leave RTS low and the PTT state off.
  Cfg()->catPort = 3;
  Cfg()->pttPort = 4;
  ASSERT_EQ(Radio_OpenPortSteps(PttPort, 4, nullptr), SERIAL_OK);
  Cfg()->radioType = 20;
  Radio_TuneChannel(ch1);
  Radio_PttOn();
  EXPECT_FALSE(PttPort.Rts());
  EXPECT_EQ(Radio_IsPttOn(), 0);
}

TEST_F(RulesTest, SplitFrequencyDependsOnLinkStateAndPlacedCall) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 5;  // IC-703: equalise VFOs when the split changed
  Cfg()->pttUseCat = 1;
  Cfg()->scanningActive = 1;
  Radio_TuneChannel(ch1);
  Observe();
  Radio_PttOn();  // link state 0 here: the split is sent
  // The log also holds the other calls of this keying, so only the presence of the one call is
  // checked.
  EXPECT_NE(Log().find("Civ_EqualizeVfos()"), std::string::npos) << Log();
  Radio_PttOff();
  // Same transmit frequency again: nothing more to send.
  ClearLog();
  Radio_PttOn();
  EXPECT_EQ(Log().find("Civ_EqualizeVfos()"), std::string::npos) << Log();
}

TEST_F(RulesTest, VoicePttSwitchesDataChannelsToVoiceModes) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 5;
  Cfg()->pttUseCat = 1;
  // Mode 22 is a data mode here; voice PTT replaces it with 1 while transmitting.
  ChannelRecord* data = MakeChannel(7, 14070000, 22, 14070000, 22);
  Radio_TuneChannel(data);
  while (Db_GetScanChannel() == nullptr || Db_GetScanChannel()->number != 7) Db_NextScanChannel();
  Observe();
  Radio_VoicePttOn();
  Radio_VoicePttOff();
  // The order matters: the voice mode is set before keying and the data mode comes back after
  // unkeying, so the mode does not change during transmission.
  EXPECT_EQ(Log(),
            "show TX; Civ_SetMode(1); Civ_PttOn(); show RX; Civ_PttOff(); Civ_SetMode(22); "
            "Radio_RestartTwaTimer()");
}

TEST_F(RulesTest, KenwoodModel20KeysByTransmitForm) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 53;
  Cfg()->pttUseCat = 1;
  // For this model id the keying command depends on the transmit mode: 1 gives TX1 and 5 gives
  // TX0.
  KenwoodModelId = 20;
  Radio_TuneChannel(ch1);  // USB
  Observe();
  Radio_PttOn();
  EXPECT_NE(Log().find("show TX; Kenwood_PttOnTX1(slot)"), std::string::npos) << Log();
  ClearLog();
  ChannelRecord* am = MakeChannel(8, 5000000, 5, 5000000, 5);
  Radio_TuneChannel(am);
  // PTT was not released in between, yet the second call still keys and uses the new channel's
  // form.
  Radio_PttOn();
  EXPECT_NE(Log().find("show TX; Kenwood_PttOnTX0(slot)"), std::string::npos) << Log();
}

TEST_F(RulesTest, VolumeIsRememberedButNotSentWhileMuted) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 20;
  Radio_MuteReceiver();  // by lines: muting enabled
  ASSERT_EQ(Radio_IsMutingEnabled(), 1);
  Observe();
  Radio_SetVolume(120);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Radio_CurrentVolume(), 120);
  // Loading takes the configured unmuted level, 33, in place of the remembered 120.
  Cfg()->unmutedAudioLevel = 33;
  EXPECT_EQ(Radio_LoadVolume(), 33);
}

TEST_F(RulesTest, ToggleMutingTwice) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 20;
  Cfg()->muteUseRts = 1;
  // The first toggle enables muting and raises RTS, the second undoes both.
  Radio_ToggleMuting();
  EXPECT_EQ(Radio_IsMutingEnabled(), 1);
  EXPECT_TRUE(CatPort.Rts());
  Radio_ToggleMuting();
  EXPECT_EQ(Radio_IsMutingEnabled(), 0);
  EXPECT_FALSE(CatPort.Rts());
  std::string text = Display_GetEventText();
  size_t disabled = text.find("][RADIO: RECEIVER MUTING DISABLED]\n");
  size_t enabled = text.find("][RADIO: RECEIVER MUTING ENABLED]\n");
  ASSERT_NE(disabled, std::string::npos);
  ASSERT_NE(enabled, std::string::npos);
  // The second toggle's line stands first in the text, so DISABLED has the smaller position.
  EXPECT_LT(disabled, enabled);  // newest first
}

TEST_F(RulesTest, ReleaseMuteWithMutingDisabled) {
  Observe();
  Radio_ReleaseMute();
  // The unmuted state is set even though muting is disabled, and Radio_ApplyMute() clears it
  // again.
  EXPECT_EQ(Radio_IsReceiverUnmuted(), 1);
  EXPECT_EQ(Log(), "DlpHost_SetAddresses()");  // no tuner step
  Radio_ApplyMute();
  EXPECT_EQ(Radio_IsReceiverUnmuted(), 0);
}

TEST_F(RulesTest, MenuMuteByLinesNeedsTheCatPort) {
  Cfg()->muteUseCat = 0;
  Radio_MuteReceiver();
  EXPECT_EQ(Radio_IsMutingEnabled(), 0);  // port closed: unchanged
}

TEST_F(RulesTest, ScanStepTunesTheNextChannelOnlyWhileScanning) {
  Cfg()->radioType = 20;
  Observe();
  // Without scanning the step neither tunes nor starts a timer, so it does not keep itself going.
  Radio_ScanStep();
  EXPECT_EQ(Log(), "");
  Cfg()->scanningActive = 1;
  Radio_ScanStep();
  // The scan step starts the timer for the next step after tuning. The manual steps below start
  // none, and they send no mode because channels 1 and 2 share mode 1.
  EXPECT_EQ(Log(), "Civ_SetFrequency(14070000); Civ_SetMode(1); Timer_Start(1017,20)");
  ClearLog();
  Radio_StepForward();
  EXPECT_EQ(Log(), "Civ_SetFrequency(7100000)");
  ClearLog();
  Radio_StepBackward();
  EXPECT_EQ(Log(), "Civ_SetFrequency(14070000)");
}

TEST_F(RulesTest, PcrModePassThroughTunesLastFrequency) {
  Cfg()->radioType = 110;
  Radio_TuneChannel(ch2);
  Observe();
  // The driver call carries frequency and mode together, so the mode is paired with channel 2's
  // frequency, the last one tuned. Both values also end up in channel 0.
  Radio_SetMode(5);
  EXPECT_EQ(Log(), "PCR_SetFrequencyMode(7100000,5)");
  const ChannelRecord* c0 = Db_GetChannel(0);
  ASSERT_NE(c0, nullptr);
  EXPECT_EQ(c0->rxFrequency, 7100000);
  EXPECT_EQ(c0->rxMode, 5);
}

TEST_F(RulesTest, CloseReleasesPttFirst) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 20;
  Cfg()->pttUseCat = 1;
  Radio_TuneChannel(ch1);
  Radio_PttOn();
  Observe();
  Radio_Close();
  // Position 0 means the release is the first thing Close does, ahead of its other steps.
  EXPECT_EQ(Log().find("show RX; Civ_PttOff()"), 0u) << Log();
  EXPECT_EQ(Radio_IsPttOn(), 0);
}

TEST_F(RulesTest, CloseWaitsForTheQueueToDrain) {
  OpenCatOnPty(pty);
  // Type 0 has no close commands of its own, so only the two sent below are in the queue.
  Cfg()->radioType = 0;
  Radio_SendCommand("ONE;", 4);
  Radio_SendCommand("TWO;", 4);
  // Plays the radio from a second thread, because Radio_Close() blocks the test thread. The first
  // acknowledgement releases TWO; the second empties the queue.
  std::thread radio([this] {
    // The radio answers the first command after a while.
    pty.ReadFromStation(500, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Radio_CommandAcknowledged();
    pty.ReadFromStation(500, 4);
    Radio_CommandAcknowledged();
  });
  auto start = std::chrono::steady_clock::now();
  Radio_Close();
  auto took = std::chrono::steady_clock::now() - start;
  radio.join();
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  // The closing drain gives up after 2 s, so a shorter time shows that it ended because the queue
  // was empty.
  EXPECT_LT(took, std::chrono::milliseconds(1900));
}

// A radio that stopped taking bytes (its handshake holds the line) must not
// hold the shutdown: with the port's output full, the closing drain drops
// what cannot go out and ends long before its 2 s, where each write used to
// wait a second.
TEST_F(RulesTest, CloseDoesNotWaitOnARadioThatTakesNothing) {
  OpenCatOnPty(pty);
  Cfg()->radioType = 0;
  Radio_SendCommand("ONE;", 4);  // out, waiting for its answer
  // These four wait behind ONE. The queue also counts the command that is out, hence the five
  // checked below.
  for (const char* c : {"TWO;", "SIX;", "TEN;", "ALL;"}) Radio_SendCommand(c, 4);
  // Nobody reads the radio's side from here on: fill the line.
  CatPort.SetDropWhenFull(true);
  // Blocks fill the line until a write is refused, then single bytes use up what is left. The
  // limits of 10000 and 100000 keep the loops from running forever.
  const std::vector<uint8_t> block(4096, 'X');
  int blocks = 0;
  while (CatPort.Write(block.data(), block.size()) == SERIAL_OK && blocks < 10000) ++blocks;
  for (int i = 0; i < 100000 && CatPort.Write(block.data(), 1) == SERIAL_OK; ++i) {
  }
  // Set back before closing, so that the quick finish is not owed to the test's own setting.
  CatPort.SetDropWhenFull(false);
  ASSERT_GT(blocks, 0);
  // Shows that the loop ended on a refused write and not on its limit.
  ASSERT_LT(blocks, 10000);
  ASSERT_EQ(Radio_CatQueue().Waiting(), 5);
  // The worker's answer time-outs, every 50 ms.
  std::atomic<bool> stop{false};
  // The time-outs come from a second thread while Radio_Close() blocks this one; the flag is
  // atomic because both threads use it.
  std::thread worker([&stop] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Radio_CatQueue().OnTimeout();
    }
  });
  auto start = std::chrono::steady_clock::now();
  Radio_Close();
  auto took = std::chrono::steady_clock::now() - start;
  stop = true;
  // The thread must end before stop goes out of scope, since it holds a reference to it.
  worker.join();
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  // One line for the burst, not one per command.
  const std::string text = Display_GetEventText();
  const std::string line = "ERROR Radio Output Full, commands dropped";
  const size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos) << text;
  if (at != std::string::npos) {
    // The search resumes one character past the first match, so it finds only a second copy of the
    // line.
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
  }
}

}  // namespace
