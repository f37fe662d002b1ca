// SET, ENABLE and DISABLE: single settings of the configuration record and
// the channels, the radio type, voice keying, options and the release of the
// resources another program may need.
#include <cstring>

#include "ale/frame/aqc_rx.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/link/link_sm.h"
#include "ale/frame/timing.h"
#include "audio/mixer.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/events.h"
#include "radio/command_queue.h"
#include "radio/drivers/civ.h"
#include "radio/radio.h"
#include "radio/radio_types.h"
#include "radio/serial_ports.h"
#include "station/mmi/mmi.h"
#include "station/resources.h"

namespace {
// Prints one bracketed line for a changed setting: the time, the label of the channel that is
// current at that moment, and the text given.
void Change(const char *what) {
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()),
                what);
}

// The count includes the verb, so SET with one setting and one value needs 3. On false the error
// is already set, naming no word, and the caller just returns. Calling this first is what makes
// the later tokens[] reads valid.
bool NeedWords(int count, int needed) {
  if (count >= needed) return true;
  Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
  return false;
}

// Looks a sub-keyword up; sets error 3 or 1 naming it when it is ambiguous
// or unknown and returns MMI_NONE then.
int Keyword(const char *word) {
  const int code = Mmi_LookupKeyword(word);
  if (code == MMI_AMBIGUOUS) {
    Mmi_SetError(MMI_ERR_AMBIGUOUS, word);
    return MMI_NONE;
  }
  // An unknown word also comes back as MMI_NONE, so callers have one failure value to test. They
  // must return without setting an error of their own, since the error naming the word is already
  // in place.
  if (code == MMI_NONE) Mmi_SetError(MMI_ERR_SYNTAX, word);
  return code;
}

// Shared body of ENABLE and DISABLE; the two differ just in the on flag. Most cases write straight
// into the configuration record that Db_GetConfig returns, and some also print a change line or
// tell another module.
void Switch(char **tokens, int count, bool on) {
  if (!NeedWords(count, 2)) return;
  ConfigRecord *cfg = Db_GetConfig();
  const int v = on ? 1 : 0;
  switch (Keyword(tokens[1])) {
    case MMI_NONE: return;
    case MMI_CHANNELS: {
      cfg->radioMemoryChannels = v;
      Change(on ? "MMI CHANGE: RADIO MEMORY CHANNEL SUPPORT ENABLED"
                : "MMI CHANGE: RADIO MEMORY CHANNEL SUPPORT DISALBED");
      // Called after the flag is stored, so whatever the radio layer reads back from the
      // configuration is the new value.
      Radio_MemoryChannelsChanged();
      return;
    }
    // Scanning is no configuration flag: the request goes to the link state machine as an event,
    // which decides what to do with it.
    case MMI_SCANNING: LinkSm_PostEvent(on ? EV_START_SCAN : EV_STOP_SCAN); return;
    case MMI_LQA: cfg->lqaEnabled = v; return;
    // SOUNDING and IS share the one soundingMode field, as values 1 and 2. Enabling one therefore
    // replaces the other, and disabling either sets 0 whichever was active. SET SOUNDING names the
    // same values TWS (1) and TIS (2).
    case MMI_SOUNDING: cfg->soundingMode = on ? 1 : 0; return;
    case MMI_IS: cfg->soundingMode = on ? 2 : 0; return;
    case MMI_ALLCALL: cfg->allcallsEnabled = v; return;
    case MMI_ANYCALL: cfg->anycallsEnabled = v; return;
    case MMI_VOICE: cfg->voiceDetectEnabled = v; return;
    case MMI_POLL: cfg->pollingEnabled = v; return;
    case MMI_GPS: cfg->gpsEnabled = v; return;
    case MMI_ECHO: cfg->echoEnabled = v; return;
    case MMI_BELLS: cfg->bellsEnabled = v; return;
    case MMI_MOTD: cfg->motdEnabled = v; return;
    case MMI_LP: cfg->lpEnabled = v; return;
    case MMI_AUTO:
      // Switching on selects list mode 2 and prints the lists at once; switching off goes back to
      // mode 0 and prints nothing.
      if (on) {
        Display_SetListMode(2);
        Display_ListAll();
      } else {
        Display_SetListMode(0);
      }
      return;
    case MMI_TCPECHO:
      if (on)
        Display_EnableEcho();
      else
        Display_DisableEcho();
      return;
    case MMI_TRACE: return;
    case MMI_RMSBLOCK:
      cfg->rmsBlock = v;
      Change(on ? "MMI CHANGE: RADIO EMULATION PORT RMS BLOCK ENABLED"
                : "MMI CHANGE: RADIO EMULATION PORT RMS BLOCK DISABLED");
      return;
    case MMI_RADIOSERVER:
      cfg->radioServerMode = v;
      Change(on ? "MMI CHANGE: RADIO EMULATION PORT RADIO SERVER MODE ENABLED"
                : "MMI CHANGE: RADIO EMULATION PORT RADIO SERVER MODE DISABLED");
      return;
    case MMI_RELEASERADIO1:
      cfg->releaseRadio1 = v;
      Change(on ? "MMI CHANGE: RELEASE OF RADIO 1 RESOURCES ENABLED"
                : "MMI CHANGE: RELEASE OF RADIO 1 RESOURCES DISABLED");
      return;
    case MMI_RELEASERADIO2:
      cfg->releaseRadio2 = v;
      Change(on ? "MMI CHANGE: RELEASE OF RADIO 2 RESOURCES ENABLED"
                : "MMI CHANGE: RELEASE OF RADIO 2 RESOURCES DISABLED");
      return;
    case MMI_RELEASEALTPTT:
      cfg->releaseAltPtt = v;
      Change(on ? "MMI CHANGE: RELEASE OF RADIO 1 ALT PTT RESOURCES ENABLED"
                : "MMI CHANGE: RELEASE OF RADIO 1 ALT PTT RESOURCES DISABLED");
      return;
    case MMI_RELEASEOSPREY:
      cfg->releaseSoundDevice = v;
      Change(on ? "MMI CHANGE: RELEASE OF OSPREY RESOURCES ENABLED"
                : "MMI CHANGE: RELEASE OF OSPREY RESOURCES DISABLED");
      return;
    case MMI_RESOURCES: Resources_Toggle(kResourcesMmiTexts); return;
    // Reached by words that are valid keywords elsewhere but name no switch. Unknown and ambiguous
    // words have already been reported by Keyword and left through the MMI_NONE case.
    default: Mmi_SetError(MMI_ERR_SYNTAX, tokens[1]); return;
  }
}

// Maps the keyword to a radio type, stores it and sets the radio up again. ICOM, for example,
// selects RADIO_IC706. A refused word returns before the store, so the radio in use is not
// disturbed.
void SetRadio(const char *word) {
  int type;
  switch (Keyword(word)) {
    case MMI_NONE: return;
    case MMI_ICOM: type = RADIO_IC706; break;
    case MMI_SGC2000: type = RADIO_SGC2000; break;
    case MMI_KENWOOD: type = RADIO_KENWOOD; break;
    default: Mmi_SetError(MMI_ERR_SYNTAX, word); return;
  }
  // The type has to be stored before the setup runs, because Radio_Setup is given no argument to
  // tell it which radio was chosen.
  Db_SetRadioType(type);
  Radio_Setup();
}

// Words 0 and 1 are SET and DTM or DBM, word 2 the option and word 3 its value. The dbm flag picks
// the retry setter; MODE makes the same call for both.
void SetMessageOption(char **tokens, int count, bool dbm) {
  // SET DTM and SET DBM take RETRIES n or MODE ARQ/BROADCAST.
  if (count == 3) {
    // Mmi_Set has already refused fewer than three words, so a count of 3 is the one short form
    // left: an option without its value. With the check for surplus words after it, exactly four
    // words get through and tokens[3] exists.
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  if (!Mmi_NoMoreWords(tokens, count, 4)) return;
  const int what = Mmi_LookupKeyword(tokens[2]);
  if (what == MMI_RETRIES) {
    int n;
    if (!Mmi_TakeNumber(tokens[3], 0, 99, "RETRIES (0 GIVES 7)", &n)) return;
    if (dbm)
      Db_SetDbmRetries(n);
    else
      Db_SetDtmRetries(n);
  } else if (what == MMI_MODE) {
    const int mode = Mmi_LookupKeyword(tokens[3]);
    // Compared with both accepted codes first, so that a mistyped mode is refused instead of being
    // taken as BROADCAST by the mode == MMI_ARQ test below.
    if (mode != MMI_ARQ && mode != MMI_BROADCAST) {
      Mmi_SetErrorWhy(MMI_ERR_SYNTAX, tokens[3], "MODE IS ARQ OR BROADCAST");
      return;
    }
    Mmi_SetMessageArq(mode == MMI_ARQ);
  } else {
    Mmi_SetErrorWhy(what == MMI_AMBIGUOUS ? MMI_ERR_AMBIGUOUS : MMI_ERR_SYNTAX, tokens[2], "RETRIES OR MODE");
  }
}

// Keys or unkeys the transmitter by hand. Words other than ON and OFF, ambiguous ones included,
// are refused and leave the keying as it is.
void SetTransmit(const char *word) {
  const int code = Mmi_LookupKeyword(word);
  if (code == MMI_ON) {
    // The receiver state is read before keying, and the timer is started just when it reports 1.
    // Keep this order: keying first could change the state being tested. Mmi_TransmitTest uses the
    // same sequence.
    if (Radio_IsReceiverUnmuted() == 1) AleTiming_StartTwaTimer();
    Radio_VoicePttOn();
  } else if (code == MMI_OFF) {
    Radio_VoicePttOff();
  } else {
    Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, "ON OR OFF");
  }
}

// Handles the three-word SET CHANNELS n: tunes the radio at once instead of editing a channel
// record.
void SetChannelNow(const char *word) {
  int n;
  // The upper limit is far above the number of channels, so passing it does not mean the channel
  // exists. The null, in-use and scan-group tests below settle that, and a number failing one of
  // them gets the channel-not-in-use message.
  if (!Mmi_TakeNumber(word, 0, kDbChannelCount * 100, "CHANNEL NUMBER", &n)) return;
  ChannelRecord *rec = Db_GetChannel(n);
  if (rec != nullptr && Db_ChannelInUse(n) && Db_ChannelInScanGroup(n)) {
    Radio_TuneChannel(rec);
    // Scanning is told to stop once the channel has been requested; a scan left running could move
    // the radio off it again.
    LinkSm_PostEvent(EV_STOP_SCAN);
  } else {
    Display_ChannelNotInUse();
  }
}
}  // namespace

void Mmi_SetSounding(const char *word) {
  // A word that reads as a nonzero number is taken as an interval, anything else as a keyword. The
  // strict check then runs on the same word, so 70000 is refused as out of range. A plain 0 goes
  // to the keyword switch and is refused there; OFF is the way to stop sounding.
  if (const int minutes = Mmi_Number(word); minutes != 0) {
    int checked;
    if (Mmi_TakeNumber(word, 1, 65535, "SOUNDING INTERVAL IN MINUTES", &checked)) Db_SetSoundInterval(checked);
    return;
  }
  switch (Mmi_LookupKeyword(word)) {
    case MMI_OFF: Db_SetSoundingMode(0); break;
    case MMI_TWS: Db_SetSoundingMode(1); break;
    case MMI_TIS: Db_SetSoundingMode(2); break;
    case MMI_RPT: Db_SetSoundingMode(3); break;
    default: Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, "MINUTES, OR OFF, TWS, TIS, RPT"); break;
  }
}

// Takes SET REPORT TEXT or ADR with its value in word 3. The caller refuses a fifth word and the
// check here refuses fewer than four, so together they require exactly four.
void Mmi_SetReport(char **tokens, int count) {
  if (!NeedWords(count, 4)) return;
  const int what = Mmi_LookupKeyword(tokens[2]);
  const size_t n = std::strlen(tokens[3]);
  if (what == MMI_TEXT) {
    if (n > static_cast<size_t>(MMI_MAX_TEXT)) {
      Mmi_SetError(MMI_ERR_SYNTAX, tokens[3]);
      return;
    }
    Db_SetPosReportText(tokens[3]);
  } else if (what == MMI_ADR) {
    if (!Mmi_TakeAddress(tokens[3])) return;
    Db_SetPosReportAddress(tokens[3]);
  } else {
    Mmi_SetError(what == MMI_AMBIGUOUS ? MMI_ERR_AMBIGUOUS : MMI_ERR_SYNTAX, tokens[2]);
  }
}

// Edits one field of a stored channel: word 2 names the field, word 3 the channel and word 4 the
// new value. The field name is checked first, then the channel, then the value, so the error names
// the first of them that is wrong, and the setter is reached after all three passed.
void Mmi_SetChannel(char **tokens, int count) {
  if (!NeedWords(count, 5) || !Mmi_NoMoreWords(tokens, count, 5)) return;
  const int field = Mmi_LookupKeyword(tokens[2]);
  switch (field) {
    // This list must match the cases of the second switch below. A field added there but not here
    // is refused before it is reached.
    case MMI_GROUP: case MMI_KEYS: case MMI_SELF: case MMI_RXMODE:
    case MMI_TXMODE: case MMI_RXFREQ: case MMI_TXFREQ: break;
    default:
      Mmi_SetErrorWhy(field == MMI_AMBIGUOUS ? MMI_ERR_AMBIGUOUS : MMI_ERR_SYNTAX, tokens[2],
                      "GROUP, KEYS, SELF, RXMODE, TXMODE, RXFREQ OR TXFREQ");
      return;
  }
  int channel;
  if (!Mmi_TakeNumber(tokens[3], 0, kDbChannelCount * 100, "CHANNEL NUMBER", &channel)) return;
  // Covers numbers beyond the table as well as empty slots, since the range check above allows
  // numbers far higher than kDbChannelCount. The setters below are thus given a channel in use.
  if (Db_GetChannel(channel) == nullptr || !Db_ChannelInUse(channel)) {
    Display_ChannelNotInUse();
    return;
  }
  const char *value = tokens[4];
  int n;
  switch (field) {
    case MMI_GROUP:
      // The value is a 16-bit mask, not a group number: 5 has bits 0 and 2 set. SET GROUP, by
      // contrast, takes a single number from 0 to 15.
      if (Mmi_TakeNumber(value, 0, 0xFFFF, "SCAN GROUP MASK", &n)) Db_AddChannelGroups(channel, n);
      break;
    case MMI_KEYS:
      if (Mmi_TakeNumber(value, 0, 4, "LP KEY SLOT", &n)) Db_SetChannelLpKey(channel, n);
      break;
    case MMI_SELF:
      // The channel is given the record's index in the own-address table, worked out by pointer
      // subtraction. That holds because the lookup returns a pointer into that same table; a
      // pointer to a copy would give a meaningless index.
      if (OwnAddressRecord *own = Db_FindOwnAddress(value))
        Db_SetChannelSelf(channel, static_cast<int>(own - Db_GetOwnAddressTable()));
      else
        Mmi_SetErrorWhy(MMI_ERR_SYNTAX, value, "SELF IS AN OWN ADDRESS (ADD OWN FIRST)");
      break;
    case MMI_RXMODE:
    case MMI_TXMODE: {
      const int mode = Mmi_ParseMode(value);
      // Mmi_ParseMode has already set the error with the list of modes, so nothing is added here
      // and the channel keeps its old mode.
      if (mode == MMI_MODE_UNKNOWN) break;
      if (field == MMI_RXMODE)
        Db_SetChannelRxMode(channel, mode);
      else
        Db_SetChannelTxMode(channel, mode);
      break;
    }
    case MMI_RXFREQ:
      if (Mmi_TakeFrequency(value, &n)) Db_SetChannelRxFrequency(channel, n);
      break;
    case MMI_TXFREQ:
      if (Mmi_TakeFrequency(value, &n)) Db_SetChannelTxFrequency(channel, n);
      break;
    default: break;
  }
}

// Dispatches on word 1. At least three words are required before the keyword is looked at, which
// makes w2 valid in every case; settings with longer forms check their own counts on top.
void Mmi_Set(char **tokens, int count) {
  if (!NeedWords(count, 3)) return;
  const char *w2 = tokens[2];
  int n;
  // A setting that takes one number: in range, or an error naming the word.
  auto number = [&](int min, int max, const char *what) {
    // Surplus words are refused before the value is parsed. n is written just when the result is
    // true, so callers must use it inside the if. SET SVOTES 49 with limits 0 to 48 returns false
    // and leaves the stored votes alone.
    return Mmi_NoMoreWords(tokens, count, 3) && Mmi_TakeNumber(w2, min, max, what, &n);
  };
  switch (Keyword(tokens[1])) {
    case MMI_NONE: return;
    case MMI_OTHER: {
      const int addresses = count - 2;
      // With more than 15 addresses the count is at least 18, so tokens[17] exists; it is the
      // sixteenth address, the first one too many.
      if (addresses > 15) {
        Mmi_SetErrorWhy(MMI_ERR_SYNTAX, tokens[17], "AT MOST 15 ADDRESSES");
        return;
      }
      // The whole list is checked before it is handed over, so one bad address leaves the previous
      // list in force.
      for (int i = 2; i < count; ++i)
        if (!Mmi_TakeAddress(tokens[i])) return;
      AleFrame_SetToAddresses(tokens + 2, addresses);
      return;
    }
    case MMI_CHANNELS:
      // Three words tune to a channel now; a longer line edits one of its fields, which takes
      // exactly five words.
      if (count == 3)
        SetChannelNow(w2);
      else
        Mmi_SetChannel(tokens, count);
      return;
    case MMI_GROUP:
      if (number(0, 15, "SCAN GROUP")) Db_SetScanGroup(n);
      return;
    case MMI_RADIO:
      if (Mmi_NoMoreWords(tokens, count, 3)) SetRadio(w2);
      return;
    case MMI_MYADDRESS:
      if (!Mmi_NoMoreWords(tokens, count, 3)) return;
      // An address missing from the own-address book is reported on the display, not as an
      // interpreter error.
      if (Db_SetMyAddress(w2) == nullptr) Display_UnknownOwnAddress(w2);
      return;
    // Values the decoders cannot use are refused, and now said so.
    case MMI_SERRORS:
      if (number(0, 3, "SYNC ERRORS")) Db_SetSyncErrors(n);
      return;
    case MMI_SVOTES:
      if (number(0, 48, "SYNC VOTES")) Db_SetSyncVotes(n);
      return;
    case MMI_FERRORS:
      if (number(0, 3, "FRAME ERRORS")) Db_SetFrameErrors(n);
      return;
    case MMI_FVOTES:
      if (number(0, 48, "FRAME VOTES")) Db_SetFrameVotes(n);
      return;
    case MMI_SCANNING:
      // The number is not stored as typed: 5 gives rate setting 1 and any other accepted number
      // gives 0, so SET SCANNING 10 is the same as SET SCANNING 0.
      if (number(0, 99, "SCAN RATE (5 FOR TWO CHANNELS A SECOND)")) Db_SetScanRate(n == 5 ? 1 : 0);
      return;
    case MMI_INACTIVITY:
      if (number(0, 86400, "INACTIVITY TIME IN SECONDS (0 NO LIMIT)")) Db_SetTwa(n);
      return;
    case MMI_LQA:
      if (!NeedWords(count, 4) || !Mmi_NoMoreWords(tokens, count, 4)) return;
      if (Mmi_LookupKeyword(w2) != MMI_TIMEOUT) {
        Mmi_SetErrorWhy(MMI_ERR_SYNTAX, w2, "SET LQA TIMEOUT MINUTES");
        return;
      }
      if (Mmi_TakeNumber(tokens[3], 0, 65535, "LQA TIMEOUT IN MINUTES (0 GIVES 180)", &n)) Db_SetLqaTimeout(n);
      return;
    case MMI_SOUNDING:
      if (Mmi_NoMoreWords(tokens, count, 3)) Mmi_SetSounding(w2);
      return;
    case MMI_KEYS: NeedWords(count, 5); return;
    case MMI_PTTD:
      if (number(0, 10000, "PTT DELAY IN MS")) Db_SetPttDelay(n);
      return;
    case MMI_MOTD:
      if (!Mmi_NoMoreWords(tokens, count, 3)) return;
      if (std::strlen(w2) > static_cast<size_t>(MMI_MAX_TEXT)) {
        Mmi_SetErrorWhy(MMI_ERR_SYNTAX, w2, "AT MOST 90 CHARACTERS");
        return;
      }
      Db_SetMotdText(w2);
      return;
    case MMI_SCL:
      // Above 100 the setter takes 100.
      if (number(0, 65535, "SCAN CALL LENGTH")) Db_SetScanCallLength(n);
      return;
    case MMI_DATE:
    case MMI_TIMEOUT: return;
    case MMI_DTM: SetMessageOption(tokens, count, false); return;
    case MMI_DBM: SetMessageOption(tokens, count, true); return;
    case MMI_RESOUND:
      if (number(0, 1440, "RESOUND AFTER MINUTES (0 GIVES 4)")) Db_SetResoundMinutes(n);
      return;
    // The level stored is the one the mixer is given: one rule for both.
    case MMI_TXAL:
      if (!Mmi_NoMoreWords(tokens, count, 3) || !Mmi_TakeAudioLevel(w2, &n)) return;
      Db_SetTxAudioLevel(n);
      // Storing the level does not by itself move the mixer, so both calls are made with the same
      // checked value. MXAL below is stored without a mixer call.
      Mixer_SetSpeakerLevel(n);
      return;
    case MMI_RXAL:
      if (!Mmi_NoMoreWords(tokens, count, 3) || !Mmi_TakeAudioLevel(w2, &n)) return;
      Db_SetRxAudioLevel(n);
      Mixer_SetInputLevel(n);
      return;
    case MMI_MXAL:
      if (Mmi_NoMoreWords(tokens, count, 3) && Mmi_TakeAudioLevel(w2, &n)) Db_SetMxAudioLevel(n);
      return;
    case MMI_REPORT:
      if (Mmi_NoMoreWords(tokens, count, 4)) Mmi_SetReport(tokens, count);
      return;
    case MMI_TRANSMIT:
      if (Mmi_NoMoreWords(tokens, count, 3)) SetTransmit(w2);
      return;
    default: Mmi_SetError(MMI_ERR_SYNTAX, tokens[1]); return;
  }
}

void Mmi_Enable(char **tokens, int count) { Switch(tokens, count, true); }
void Mmi_Disable(char **tokens, int count) { Switch(tokens, count, false); }
