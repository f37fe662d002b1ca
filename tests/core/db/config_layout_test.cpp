// Every field of the configuration record at its place in ALE.DAT, offsets
// and widths typed from the file's layout (relative to the record, which
// begins at byte 2,074,556 of the file). A file written by another
// installation must read back into the same fields, and a save must put each
// field where that installation reads it: two neighbouring fields swapped
// would key PTT on the wrong line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/db/db.h"
#include "db_test_util.h"

namespace {

// The record's 14,444 bytes end at 2,089,000, well before the checksum in the file's last four
// bytes.
constexpr size_t kConfigAt = 2074556;

// One row of the layout table. Offset and width are typed by hand while the declared width comes
// from the compiler, so comparing them sets the file's layout against the record as built. The
// function pointer gives the field's first byte in whichever record it is handed, so loops can
// treat fields of any type as plain bytes.
struct Field {
  const char *name;
  size_t offset, width;
  uint8_t *(*at)(ConfigRecord *c);
  size_t declared;  // the width the record gives it
};

// A macro is needed because the member's name is used three ways: as text for failure messages, as
// an address and inside sizeof. The lambda captures nothing, so it converts to the plain function
// pointer in the row. For an array member sizeof gives the whole array, which is why such rows
// state count times element size.
#define F(field, offset, width)                                                                 \
  Field {                                                                                       \
    #field, offset, width, [](ConfigRecord *c) { return reinterpret_cast<uint8_t *>(&c->field); }, \
        sizeof(ConfigRecord::field)                                                             \
  }

// Rows must stay in record order without gaps, since the coverage test adds each width to its
// offset to find the next. For example, ambushAddresses starts at 11640 and takes 20 * 17 = 340
// bytes, so ambushAmdTexts starts at 11980. Padding has rows of its own: pad0 fills 10298 and
// 10299 so that customSplitVfo starts on a multiple of four. Widening a field moves every later
// offset and breaks the reading of existing files.
const Field kFields[] = {
    F(currentScanGroup, 0, 4),           F(groupLabels, 4, 16 * 640),         F(scanRate, 10244, 4),
    F(twaSeconds, 10248, 4),             F(radioType, 10252, 4),              F(radioSetupFlag, 10256, 1),
    F(customSetupNote, 10257, 40),       F(customRadioAddress, 10297, 1),     F(pad0, 10298, 2),
    F(customSplitVfo, 10300, 4),         F(customDataBits, 10304, 1),         F(customStopBits, 10305, 1),
    F(pad1, 10306, 2),                   F(customBaudRate, 10308, 4),         F(customParity, 10312, 1),
    F(pad2, 10313, 3),                   F(myAddress, 10316, 17),             F(recorderPath, 10333, 1024),
    F(transferKeys, 11357, 24),          F(pad3, 11381, 3),                   F(transferCipherEnabled, 11384, 4),
    F(emailSecure, 11388, 4),            F(motdText, 11392, 91),              F(posReportText, 11483, 91),
    F(posReportAddress, 11574, 17),      F(posReportComment, 11591, 26),      F(posReportObject, 11617, 19),
    F(posReportUseGps, 11636, 4),        F(ambushAddresses, 11640, 20 * 17),  F(ambushAmdTexts, 11980, 20 * 92),
    F(ambushTerminate, 13820, 20 * 4),   F(ambushEnabled, 13900, 4),          F(rapidCallAddress, 13904, 16),
    F(pttDelayMs, 13920, 4),             F(syncVotes, 13924, 4),              F(syncErrors, 13928, 4),
    F(frameVotes, 13932, 4),             F(frameErrors, 13936, 4),            F(scanCallLength, 13940, 4),
    F(dbmRetries, 13944, 4),             F(dbmMaxFrameSeconds, 13948, 4),     F(dtmRetries, 13952, 4),
    F(dtmMaxFrameSeconds, 13956, 4),     F(lqaTimeoutMinutes, 13960, 4),      F(soundIntervalMinutes, 13964, 4),
    F(resoundMinutes, 13968, 4),         F(timeSyncAgeMinutes, 13972, 4),     F(txAudioLevel, 13976, 4),
    F(rxAudioLevel, 13980, 4),           F(mxAudioLevel, 13984, 4),           F(catPort, 13988, 4),
    F(pttPort, 13992, 4),                F(gpsPort, 13996, 4),                F(tunerPort, 14000, 4),
    F(callAttemptsAllChannels, 14004, 4), F(listenTimeSeconds, 14008, 4),     F(recordLimitSeconds, 14012, 4),
    F(waveInDevice, 14016, 4),           F(waveOutDevice, 14020, 4),          F(tuneWords, 14024, 4),
    F(soundingMode, 14028, 4),           F(micInput, 14032, 4),               F(linkBatchFiles, 14036, 4),
    F(mailFileCounter, 14040, 4),        F(listenAddress, 14044, 4),          F(remotePort, 14048, 4),
    F(remoteEnabled, 14052, 4),          F(scanningActive, 14056, 4),         F(aqcEnabled, 14060, 4),
    F(aqcBurst, 14064, 4),               F(voiceDetectEnabled, 14068, 4),     F(pollingEnabled, 14072, 4),
    F(gpsEnabled, 14076, 4),             F(lqaEnabled, 14080, 4),             F(echoEnabled, 14084, 4),
    F(bellsEnabled, 14088, 4),           F(allcallsEnabled, 14092, 4),        F(anycallsEnabled, 14096, 4),
    F(wildcardsEnabled, 14100, 4),       F(motdEnabled, 14104, 4),            F(lpEnabled, 14108, 4),
    F(forceModeUpdate, 14112, 4),        F(radioMemoryChannels, 14116, 4),    F(linkedTwx, 14120, 4),
    F(displaySoundings, 14124, 4),       F(listenCalls, 14128, 4),            F(radioMemoryUpload, 14132, 4),
    F(frequencyDisplay, 14136, 4),       F(traceCommands, 14140, 4),          F(traceRxWords, 14144, 4),
    F(traceTxWords, 14148, 4),           F(traceStates, 14152, 4),            F(traceEvents, 14156, 4),
    F(traceTimers, 14160, 4),            F(traceSerial, 14164, 4),            F(recorderEnabled, 14168, 1),
    F(pad4, 14169, 3),                   F(scanAntenna, 14172, 4),            F(voiceIdEnabled, 14176, 4),
    F(rxAutoFill, 14180, 4),             F(mailGatewayEnabled, 14184, 4),     F(logToDisk, 14188, 4),
    F(alarmSoundDevice, 14192, 4),       F(pttUseRts, 14196, 4),              F(pttUseDtr, 14200, 4),
    F(muteUseRts, 14204, 4),             F(muteUseDtr, 14208, 4),             F(pttUseCat, 14212, 4),
    F(gpsPortEnabled, 14216, 4),         F(tunerEnabled, 14220, 4),           F(dlpOptions, 14224, 11 * 4),
    F(modemMode, 14268, 4),              F(modemEnable, 14272, 4),            F(modemDataRate, 14276, 10),
    F(radioDllPath, 14286, 50),          F(incomingCallAlarm, 14336, 4),      F(incomingAmdAlarm, 14340, 4),
    F(scanCallLimitEnabled, 14344, 4),   F(scanCallMinSeconds, 14348, 4),     F(scanCallMaxSeconds, 14352, 4),
    F(allowAnyAddress, 14356, 4),        F(lqaChannelsOnly, 14360, 4),        F(callAttemptsBestChannel, 14364, 4),
    F(chatCompression, 14368, 4),        F(googleEarthEnabled, 14372, 4),     F(resourcesHeld, 14376, 4),
    F(powerUseRts, 14380, 4),            F(powerUseDtr, 14384, 4),            F(displayQrz, 14388, 4),
    F(muteUseCat, 14392, 4),             F(mutedAudioLevel, 14396, 4),        F(unmutedAudioLevel, 14400, 4),
    F(muteByLevel, 14404, 4),            F(emulationPort, 14408, 4),          F(reserved4, 14412, 4),
    F(emulationPortChanged, 14416, 4),   F(rmsBlock, 14420, 4),               F(radioServerMode, 14424, 4),
    F(releaseRadio1, 14428, 4),          F(releaseRadio2, 14432, 4),          F(releaseAltPtt, 14436, 4),
    F(releaseSoundDevice, 14440, 4),
};
#undef F

// A byte that differs from its neighbours' at the same position.
uint8_t Marker(size_t field, size_t i) { return static_cast<uint8_t>(0x11 + field * 5 + i * 3); }

// Adds nothing to the shared database fixture, which supplies the path and the file helpers, but
// gives these tests their own suite name.
class ConfigLayout : public dbtest::DbTest {};

// Each row must start where the one before ended, and the last must end at the size of the record,
// so the compiler has put no unnamed padding between members. Two members of equal width swapped
// in the record would still pass here, because the offsets come from the table; the marker tests
// below catch that.
TEST_F(ConfigLayout, TheTableCoversTheRecordByteForByte) {
  EXPECT_EQ(std::size(kFields), 142u);
  size_t next = 0;
  for (const Field &f : kFields) {
    EXPECT_EQ(f.offset, next) << f.name;
    EXPECT_EQ(f.width, f.declared) << f.name;
    next = f.offset + f.width;
  }
  EXPECT_EQ(next, sizeof(ConfigRecord));
  EXPECT_EQ(next, 14444u);
}

// Fills the record in memory through the member names, saves it, and looks for each byte at the
// typed offset in the raw file.
TEST_F(ConfigLayout, EachFieldIsSavedAtItsPlaceInTheFile) {
  ASSERT_EQ(Db_Open(), 1);
  ConfigRecord *c = Db_GetConfig();
  // No two of the 142 fields share a marker at the same byte position: markers step by 5 per field
  // and would repeat only after 256 fields. Within a field neighbouring bytes differ by 3, so a
  // reversed byte order shows too.
  for (size_t k = 0; k < std::size(kFields); ++k)
    for (size_t i = 0; i < kFields[k].width; ++i) kFields[k].at(c)[i] = Marker(k, i);
  Db_Save();
  const std::vector<uint8_t> file = ReadFile(path_);
  // The size is asserted before the loop, which then cannot index past the end of the vector.
  ASSERT_EQ(file.size(), 2105012u);
  for (size_t k = 0; k < std::size(kFields); ++k) {
    const Field &f = kFields[k];
    // An assertion that stops the test reports the first wrong byte only; one shifted field could
    // otherwise give thousands of failures.
    for (size_t i = 0; i < f.width; ++i)
      ASSERT_EQ(file[kConfigAt + f.offset + i], Marker(k, i)) << f.name << " byte " << i;
  }
}

// The opposite direction: markers go straight into the file's bytes at the typed offsets, and are
// then read back through the member names. A mistake made alike in saving and loading would
// survive a plain round trip but not this.
TEST_F(ConfigLayout, AFileWrittenElsewhereReadsIntoTheSameFields) {
  ASSERT_EQ(Db_Open(), 1);
  // Saving first gives a complete file, so that only the configuration bytes and the checksum need
  // replacing.
  Db_Save();
  std::vector<uint8_t> file = ReadFile(path_);
  ASSERT_EQ(file.size(), 2105012u);
  for (size_t k = 0; k < std::size(kFields); ++k)
    for (size_t i = 0; i < kFields[k].width; ++i) file[kConfigAt + kFields[k].offset + i] = Marker(k, i);
  // Computed after the markers are in place, since the checksum that Db_Save stored belongs to the
  // old bytes.
  const uint32_t crc = Crc(file);
  // The checksum is stored low byte first at 2,105,008, filling the file exactly to its 2,105,012
  // bytes.
  for (int i = 0; i < 4; ++i) file[2105008 + i] = static_cast<uint8_t>(crc >> (8 * i));
  WriteFile(path_, file);
  // The state from the first opening must go, or the values checked could be those already in
  // memory. The path and clock are then given again before the file is reopened.
  Db_ResetForTest();
  Db_SetPath(path_.c_str());
  Db_SetClockForTest(&dbtest::FixedClock);
  ASSERT_EQ(Db_Open(), 1);
  // The checks below mean something only if the record came from the edited file and not from a
  // first-run start.
  ASSERT_FALSE(Db_IsFirstRun());
  // The record is fetched again after reopening instead of keeping a pointer from before the
  // reset.
  ConfigRecord *c = Db_GetConfig();
  for (size_t k = 0; k < std::size(kFields); ++k) {
    const Field &f = kFields[k];
    for (size_t i = 0; i < f.width; ++i) ASSERT_EQ(f.at(c)[i], Marker(k, i)) << f.name << " byte " << i;
  }
  // The PTT and mute lines by name, as the radio reads them.
  EXPECT_EQ(static_cast<uint32_t>(c->pttUseRts), dbtest::DbTest::Le32(file, kConfigAt + 14196));
  // These four fields are neighbours of equal width, so exchanging two would change neither the
  // record's size nor any other offset. Only the value each name yields can show it.
  EXPECT_EQ(static_cast<uint32_t>(c->pttUseDtr), dbtest::DbTest::Le32(file, kConfigAt + 14200));
  EXPECT_EQ(static_cast<uint32_t>(c->muteUseRts), dbtest::DbTest::Le32(file, kConfigAt + 14204));
  EXPECT_EQ(static_cast<uint32_t>(c->muteUseDtr), dbtest::DbTest::Le32(file, kConfigAt + 14208));
}

}  // namespace
