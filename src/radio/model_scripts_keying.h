// The operation scripts of the model rows, keying side: PTT for data and
// voice, volume, muting, close-down, replies and the radio timers.
// Included by models.cpp only (after model_scripts.h).
#pragma once

#include "radio/model_scripts.h"

namespace model_scripts {

// ---- PTT by command ----
inline constexpr Step kPttOn[] = {Op(PttOn)};
inline constexpr Step kPttOff[] = {Op(PttOff)};
inline constexpr Step kPttSlotOn[] = {Slot(Op(PttOn))};
inline constexpr Step kPttSlotOff[] = {Slot(Op(PttOff))};
inline constexpr Step kPttSecondOn[] = {Second(Op(PttOn))};
inline constexpr Step kPttSecondOff[] = {Second(Op(PttOff))};
// The step runs the ordinary PttOn operation and only carries another name, so what it does is
// still up to the driver.
inline constexpr Step kPttTenTecOn[] = {Named("CivTenTec_PttOn", PttOn)};
inline constexpr Step kPttTenTecOff[] = {Named("CivTenTec_PttOff", PttOff)};
inline constexpr Step kPttTt550MaOn[] = {Named("TT550MA_PttOn", PttOn)};
inline constexpr Step kPttTt550MaOff[] = {Named("TT550MA_PttOff", PttOff)};
// Icom data types: voice keying switches a data channel to its voice mode
// and back.
inline constexpr Step kPttCivVoiceOn[] = {If(Is(ScanTxModeIs, MODE_USB_D), Op(SetMode, K(MODE_USB))),
                                          If(Is(ScanTxModeIs, MODE_LSB_D), Op(SetMode, K(MODE_LSB))), Op(PttOn)};
// The order mirrors kPttCivVoiceOn: the radio is unkeyed first, and only then does the data mode
// come back. With MODE_USB_D on the channel, voice keying sends MODE_USB and PttOn, and release
// sends PttOff and MODE_USB_D. Other modes get no mode command at all.
inline constexpr Step kPttCivVoiceOff[] = {Op(PttOff), If(Is(ScanTxModeIs, MODE_USB_D), Op(SetMode, K(MODE_USB_D))),
                                           If(Is(ScanTxModeIs, MODE_LSB_D), Op(SetMode, K(MODE_LSB_D)))};
// Kenwood: the model chooses the form; TX1 keys the data input in the
// sideband modes, TX0 the microphone.
inline constexpr Cond kTxSideband = Is(TxSideband), kNotTxSideband = Not(TxSideband);
// The model lists must cover each model once, or a radio would get two keying commands or none.
// Model 21 in a sideband mode gets only PttOnTX1Copy, in other modes only PttOnTX0, and model 5
// gets only PttOn. A model added to one of the first lists must also join the list in the last
// line.
inline constexpr Step kPttKenwoodData[] = {
    If(Is(KenwoodModelIn, Models({20})), kTxSideband, Slot(Op(PttOnTX1))),
    If(Is(KenwoodModelIn, Models({20})), kNotTxSideband, Slot(Op(PttOnTX0))),
    If(Is(KenwoodModelIn, Models({21, 22})), kTxSideband, Slot(Op(PttOnTX1Copy))),
    If(Is(KenwoodModelIn, Models({21, 22})), kNotTxSideband, Slot(Op(PttOnTX0))),
    If(Not(KenwoodModelIn, Models({20, 21, 22})), Slot(Op(PttOn)))};
// Model 22 is missing from the lists here, so voice keys it with plain PttOn, while data keys it
// with PttOnTX1Copy or PttOnTX0. Models 20 and 21 are keyed alike for both.
inline constexpr Step kPttKenwoodVoice[] = {
    If(Is(KenwoodModelIn, Models({20})), kTxSideband, Slot(Op(PttOnTX1))),
    If(Is(KenwoodModelIn, Models({20})), kNotTxSideband, Slot(Op(PttOnTX0))),
    If(Is(KenwoodModelIn, Models({21})), kTxSideband, Slot(Op(PttOnTX1Copy))),
    If(Is(KenwoodModelIn, Models({21})), kNotTxSideband, Slot(Op(PttOnTX0))),
    If(Not(KenwoodModelIn, Models({20, 21})), Slot(Op(PttOn)))};
// The request has to be set before the BREAK starts, because the timer steps that follow serve
// keying and unkeying alike and need it to tell them apart.
inline constexpr Step kPttSgcKey[] = {SetSgcRequest(1), Control("SGC2000_PttBreakOn", SgcBreak)};
inline constexpr Step kPttSgcUnkey[] = {SetSgcRequest(2), Control("SGC2000_PttBreakOn", SgcBreak)};
// FT-817DIG and VX-1700J2B: voice in USB on channel 0, data back in mode 14.
inline constexpr Step kPttDigVoiceOn[] = {ScratchVoice(MODE_USB), Op(SetChannel, ch0), Op(PttOn)};
// The radio is unkeyed before channel 0 is rewritten and sent, so the mode doesn't change during
// transmission.
inline constexpr Step kPttDigVoiceOff[] = {Op(PttOff), ScratchVoice(MODE_DIG), Op(SetChannel, ch0)};
// The second pause runs only when PTT is not keyed by a line: 400 pass before PttOn in that case
// and 200 otherwise.
inline constexpr Step kPttRf350AlkOn[] = {Op(SendComma0), Pause(200), If(Not(PttByLine), Pause(200)), Op(PttOn)};
// No PttOn is sent for voice. The script only sends SendComma0 and waits, while the matching
// release still sends PttOff.
inline constexpr Step kPttRf350AlkVoiceOn[] = {Op(SendComma0), Pause(200)};
inline constexpr Step kPttRf350AlkOff[] = {Op(PttOff), Pause(200)};
inline constexpr Step kPttRf350AlkVoiceOff[] = {Op(PttOff), Pause(200), Op(SendComma0)};
// Voice is keyed through PttOnVoice, and only while ReceiverUnmuted holds. Otherwise the script
// ends after SendComma0 and its pause.
inline constexpr Step kPttRf350AlkTncVoiceOn[] = {Op(SendComma0), Pause(200), If(Is(ReceiverUnmuted), Op(PttOnVoice)),
                                                  If(Is(ReceiverUnmuted), Pause(20))};
inline constexpr Step kPttRf350AlkTncVoiceOff[] = {Op(PttOff),   Pause(200), Op(SendComma0), Pause(200),
                                                   If(Is(ReceiverUnmuted), Op(PttOffVoice)),
                                                   If(Is(ReceiverUnmuted), Pause(20))};
// TRP8250 keys on the CAT port's RTS line.
inline constexpr Step kPttRtsOn[] = {Line(CAT_RTS_ON)};
inline constexpr Step kPttRtsOff[] = {Line(CAT_RTS_OFF)};
inline constexpr Step kPttDllOn[] = {Control("RadioDll_Call", DllCall, K(1))};
inline constexpr Step kPttDllOff[] = {Control("RadioDll_Call", DllCall, K(2))};
// Data follows the transmit mode, TX1 in sideband and TX0 in the rest, and exactly one of them is
// sent. Voice always uses TX0.
inline constexpr Step kPttTk90On[] = {If(kTxSideband, Slot(Op(PttOnTX1))), If(kNotTxSideband, Slot(Op(PttOnTX0)))};
inline constexpr Step kPttTk90VoiceOn[] = {Slot(Op(PttOnTX0))};
inline constexpr Step kPttTt588RemVoiceOn[] = {If(Is(ScanModesData), Op(SetMode, A(ScanRxVoice), A(ScanTxVoice))), Op(PttOn)};
// PttOff comes before the mode change. The raw pair then replaces the voice pair that
// kPttTt588RemVoiceOn sent.
inline constexpr Step kPttTt588RemVoiceOff[] = {Op(PttOff), If(Is(ScanTxData), Op(SetMode, A(ScanRxRaw), A(ScanTxRaw)))};
// The power amplifier is keyed 200 ahead of the transmitter, and kPttT4150Off releases the two in
// the opposite order. The amplifier is thus keyed for the whole transmission, and changing the
// order would drive it while it is off.
inline constexpr Step kPttT4150On[] = {Op(PttOnPa), Pause(200), Op(PttOn)};
inline constexpr Step kPttT4150Off[] = {Op(PttOff), Pause(200), Op(PttOffPa)};

// The members stand in the order data on, voice on, data off, voice off. Each takes a step list of
// any length, so two swapped members would still compile.
inline constexpr PttScripts kPtt = {kPttOn, kPttOn, kPttOff, kPttOff};
// Voice keying sends nothing, yet both releases send PttOff. kPttDataOnlyBoth differs in the last
// member and sends nothing for a voice release either.
inline constexpr PttScripts kPttDataOnly = {kPttOn, {}, kPttOff, kPttOff};
inline constexpr PttScripts kPttCivDataSwitch = {kPttOn, kPttCivVoiceOn, kPttOff, kPttCivVoiceOff};
inline constexpr PttScripts kPttSlot = {kPttSlotOn, kPttSlotOn, kPttSlotOff, kPttSlotOff};
inline constexpr PttScripts kPttSecondRadio = {kPttSecondOn, kPttSecondOn, kPttSecondOff, kPttSecondOff};
inline constexpr PttScripts kPttTenTec = {kPttTenTecOn, kPttTenTecOn, kPttTenTecOff, kPttTenTecOff};
inline constexpr PttScripts kPttTt550Ma = {kPttTt550MaOn, kPttTt550MaOn, kPttTt550MaOff, kPttTt550MaOff};
inline constexpr PttScripts kPttKenwood = {kPttKenwoodData, kPttKenwoodVoice, kPttSlotOff, kPttSlotOff};
// Data uses the voice script here too, which changes the result for model 22 only: it gets plain
// PttOn in every mode.
inline constexpr PttScripts kPttKenwoodHs = {kPttKenwoodVoice, kPttKenwoodVoice, kPttSlotOff, kPttSlotOff};
inline constexpr PttScripts kPttUnkeyOnly = {{}, {}, kPttSlotOff, kPttSlotOff};
inline constexpr PttScripts kPttSgc2000 = {kPttSgcKey, kPttSgcKey, kPttSgcUnkey, kPttSgcUnkey};
inline constexpr PttScripts kPttDigital = {kPttOn, kPttDigVoiceOn, kPttOff, kPttDigVoiceOff};
inline constexpr PttScripts kPttRf350Alk = {kPttRf350AlkOn, kPttRf350AlkVoiceOn, kPttRf350AlkOff, kPttRf350AlkVoiceOff};
// The data release is empty, so only a voice release sends PttOff for this row.
inline constexpr PttScripts kPttRf350AlkTnc = {kPttRf350AlkOn, kPttRf350AlkTncVoiceOn, {}, kPttRf350AlkTncVoiceOff};
inline constexpr PttScripts kPttDataOnlyBoth = {kPttOn, {}, kPttOff, {}};
inline constexpr PttScripts kPttRts = {kPttRtsOn, kPttRtsOn, kPttRtsOff, kPttRtsOff};
inline constexpr PttScripts kPttDll = {kPttDllOn, kPttDllOn, kPttDllOff, kPttDllOff};
inline constexpr PttScripts kPttTk90 = {kPttTk90On, kPttTk90VoiceOn, kPttSlotOff, kPttSlotOff};
inline constexpr PttScripts kPttTt588Rem = {kPttOn, kPttTt588RemVoiceOn, kPttOff, kPttTt588RemVoiceOff};
inline constexpr PttScripts kPttT4150 = {kPttT4150On, kPttT4150On, kPttT4150Off, kPttT4150Off};

// ---- Volume and muting ----
inline constexpr Step kVolume[] = {Op(SetVolume, level)};
inline constexpr Step kVolumeSlot[] = {Slot(Op(SetVolume, level))};
inline constexpr Step kVolumeTt538[] = {Named("TT538_SetVolume", SetVolume, level)};
inline constexpr Step kGainSlot[] = {Slot(Op(SetGain, level))};
inline constexpr Step kMuteCommand[] = {Op(Mute)};
inline constexpr Step kUnmuteCommand[] = {Op(Unmute)};
inline constexpr Cond byLevel = Is(MuteByLevel), byCommand = Not(MuteByLevel);
// Exactly one of the two steps runs. Muting by level sends the level it was given, so the same
// SetVolume step serves muting and unmuting, and only the command branch differs between this
// script and the next.
inline constexpr Step kMuteChoice[] = {If(byLevel, Op(SetVolume, level)), If(byCommand, Op(Mute))};
inline constexpr Step kUnmuteChoice[] = {If(byLevel, Op(SetVolume, level)), If(byCommand, Op(Unmute))};
inline constexpr Step kMuteChoiceSlot[] = {If(byLevel, Slot(Op(SetVolume, level))), If(byCommand, Slot(Op(Mute)))};
inline constexpr Step kUnmuteChoiceSlot[] = {If(byLevel, Slot(Op(SetVolume, level))), If(byCommand, Slot(Op(Unmute)))};
inline constexpr Step kMuteAg0[] = {If(byLevel, Slot(Op(SendAG0, level))), If(byCommand, Slot(Op(Mute)))};
inline constexpr Step kUnmuteAg0[] = {If(byLevel, Slot(Op(SendAG0, level))), If(byCommand, Slot(Op(Unmute)))};
// Kenwood models that mute by AF gain; the others do not mute at all.
inline constexpr Cond kKenwoodGainModels = Is(KenwoodModelIn, Models({15, 17, 18, 19, 20, 21, 22}));
// The list skips 16, so model 15 gets the level and model 16 gets no command. kCloseKenwood relies
// on the same condition, which keeps the models that are muted this way and those that get their
// volume back at the end the same.
inline constexpr Step kMuteKenwood[] = {If(kKenwoodGainModels, Slot(Op(SetVolume, level)))};
inline constexpr Step kMuteRf350AlkTncSteps[] = {Op(Mute), Pause(20), If(Is(LinkDriven), Op(SendComma1)),
                                            If(Is(LinkDriven), Pause(20))};
// The reverse of the muting steps: SendComma0 answers the SendComma1 sent there. Both depend on
// LinkDriven, and without it only the mute state changes.
inline constexpr Step kUnmuteRf350AlkTnc[] = {Op(Unmute), Pause(20), If(Is(LinkDriven), Op(SendComma0)),
                                              If(Is(LinkDriven), Pause(20))};
inline constexpr Step kMuteMenuLine[] = {If(Not(LinkDriven), LineMute(true))};
inline constexpr Step kUnmuteMenuLine[] = {If(Not(LinkDriven), LineMute(false))};

// The first member mutes and the second unmutes. Where both hold the same script, the caller's
// level alone decides which of the two takes place.
inline constexpr MuteScripts kMuteByVolume = {kVolume, kVolume};
inline constexpr MuteScripts kMuteByVolumeSlot = {kVolumeSlot, kVolumeSlot};
inline constexpr MuteScripts kMuteTt538 = {kVolumeTt538, kVolumeTt538};
inline constexpr MuteScripts kMuteByGain = {kGainSlot, kGainSlot};
inline constexpr MuteScripts kMuteByCommand = {kMuteCommand, kUnmuteCommand};
inline constexpr MuteScripts kMuteChoose = {kMuteChoice, kUnmuteChoice};
inline constexpr MuteScripts kMuteChooseSlot = {kMuteChoiceSlot, kUnmuteChoiceSlot};
inline constexpr MuteScripts kMuteChooseAg0 = {kMuteAg0, kUnmuteAg0};
inline constexpr MuteScripts kMuteKenwoodScripts = {kMuteKenwood, kMuteKenwood};
inline constexpr MuteScripts kMuteRf350AlkTnc = {kMuteRf350AlkTncSteps, kUnmuteRf350AlkTnc};
inline constexpr MuteScripts kMuteNothing = {{}, {}};
inline constexpr MuteScripts kMuteLineFromMenu = {kMuteMenuLine, kUnmuteMenuLine};
inline constexpr MuteScripts kMuteUnmuteLineFromMenu = {{}, kUnmuteMenuLine};

// ---- Close-down (the level is the normal one) ----
inline constexpr Step kCloseVolume[] = {Op(SetVolume, level)};
inline constexpr Step kCloseSplitOff[] = {Op(SplitOff)};
inline constexpr Step kCloseSplitOffPaused[] = {Op(SplitOff), Pause(200)};
inline constexpr Step kCloseSplitVolume[] = {Op(SplitOff), Pause(200), Op(SetVolume, level)};
// The sound is restored by whichever way it was muted, and only then is remote control given up,
// after a pause of 200.
inline constexpr Step kCloseIcomMarine[] = {If(byLevel, Slot(Op(SetVolume, level))), If(byCommand, Slot(Op(Unmute))),
                                            Pause(200), Slot(Op(RemoteOff)), Pause(200)};
inline constexpr Step kCloseVolumeRemoteOff[] = {Op(SetVolume, level), Pause(200), Op(RemoteOff)};
// Both sides go back to VFO 0 as at the end of a scan, so the radio isn't left in split. The
// volume is restored only on the models that are muted by it.
inline constexpr Step kCloseKenwood[] = {Slot(Op(SelectRxVfo, K(0))), Pause(200), Slot(Op(SelectTxVfo, K(0))), Pause(200),
                                         If(kKenwoodGainModels, Slot(Op(SetVolume, level)))};
inline constexpr Step kCloseClose[] = {Op(Close)};
inline constexpr Step kCloseRemoteOff[] = {Op(RemoteOff)};
inline constexpr Step kCloseScanStop[] = {Op(ScanStop)};
inline constexpr Step kCloseUnmute[] = {Op(Unmute)};
inline constexpr Step kCloseFt1000MpQss[] = {Op(ScanStop), Pause(200), Op(Close), Pause(200), Op(RemoteOff)};
inline constexpr Step kCloseVolumeClose[] = {Op(SetVolume, level), Pause(200), Op(Close)};
inline constexpr Step kCloseRf350Alk[] = {Op(Unmute), Pause(200), Op(SendComma0), Pause(200)};
// PttOffVoice is sent here in any case, while the voice release sends it only when ReceiverUnmuted
// holds.
inline constexpr Step kCloseRf350AlkTnc[] = {Op(Unmute),    Op(SendComma0), Pause(200), Op(RemoteOff),
                                             Pause(200),    Op(PttOffVoice), Pause(200)};
inline constexpr Step kClosePcr[] = {If(byLevel, Op(SetVolume, level)), If(byCommand, Op(Unmute)), Op(Close)};
inline constexpr Step kCloseUnmuteClose[] = {Op(Unmute), Pause(200), Op(Close)};
inline constexpr Step kCloseDll[] = {Control("RadioDll_Call", DllCall, K(9))};
inline constexpr Step kCloseAdat[] = {Op(ScanStop), Op(RemoteOff), Pause(200)};
// Transmitter and receiver each have their own remote-off command. The four pauses add 800 to the
// time the program needs to close.
inline constexpr Step kCloseT4150[] = {Slot(Op(SetGain, level)), Pause(200), Op(RemoteOffTx), Pause(200),
                                       Op(RemoteOffRx),          Pause(200), Op(SendBS0),     Pause(200)};
inline constexpr Step kCloseFlex3000[] = {Slot(Op(SelectRxVfo, K(0))), Pause(200), Slot(Op(SelectTxVfo, K(0))),
                                          Pause(200), Slot(Op(SetVolume, level))};
// The same steps as for kCloseFlex3000, except that the level is restored with SendAG0 in place of
// SetVolume.
inline constexpr Step kCloseFlex5000[] = {Slot(Op(SelectRxVfo, K(0))), Pause(200), Slot(Op(SelectTxVfo, K(0))),
                                          Pause(200), Slot(Op(SendAG0, level))};

// ---- Replies and timers ----
inline constexpr Step kReply[] = {Op(OnReply, A(ReplyLength))};
inline constexpr Step kReplyFt1000Mp[] = {Named("FT1000MP_OnReply", OnReply, A(ReplyLength))};
// The answer to "ID;" names the Kenwood model; any other reply is the driver's.
inline constexpr Step kReplyKenwood[] = {If(Is(ReplyIsIdentity), Silent(Op(Identify))),
                                         If(Not(ReplyIsIdentity), Op(OnReply, A(ReplyLength)))};
// Each reply goes to both steps, first to Identify and then to the driver's OnReply. The Kenwood
// script sends a reply to only one of them.
inline constexpr Step kReplyMicom[] = {Silent(Op(Identify)), Op(OnReply, A(ReplyLength))};
inline constexpr Step kReplyDll[] = {Control("RadioDll_Call(7)", DllReply, A(ReplyLength))};
inline constexpr Step kTimer[] = {Op(OnTimer, A(TimerId))};
inline constexpr Step kTxPoll[] = {Op(OnTxPollTimer)};
// The keyed state is tested at each poll, and exactly one of the two questions goes out.
inline constexpr Step kTxPollRf350Alk[] = {If(Is(PttKeyed), Op(PollKeyed)), If(Not(PttKeyed), Op(PollUnkeyed))};
inline constexpr Step kAntenna[] = {Op(TuneAntenna)};
inline constexpr Step kStored[] = {Op(OnChannelStored, rec)};
// A step is sent in both cases, 2 with memory channels and 0 without, so switching the option off
// also reaches the radio.
inline constexpr Step kMemorySwitchTk90[] = {If(mem, Slot(Op(SendR, K(2)))), If(notMem, Slot(Op(SendR, K(0))))};

// ---- The CAT emulation switches data mode on ----
inline constexpr Step kDataMode06[] = {If(Is(EmulationSub, 0x06), Not(EmulationFilter), Op(DataModeOn))};
// The four scripts with DataModeOn split the cases by sub-command and filter. Sub-command 0x06
// with a filter fits only this one, and without a filter only kDataMode06. Anything that doesn't
// fit is passed over without a command.
inline constexpr Step kDataMode06Filter[] = {If(Is(EmulationSub, 0x06), Is(EmulationFilter), Op(DataModeOn))};
inline constexpr Step kDataMode04[] = {If(Is(EmulationSub, 0x04), Not(EmulationFilter), Op(DataModeOn))};
inline constexpr Step kDataMode04Filter[] = {If(Is(EmulationSub, 0x04), Is(EmulationFilter), Op(DataModeOn))};
inline constexpr Step kDataModeSlotUsbD[] = {Slot(Op(SetMode, K(MODE_USB_D)))};
inline constexpr Step kDataModeTt588Rem[] = {Op(SetDataMode, K(MODE_USB_D))};
inline constexpr Step kDataModeDig[] = {Op(SetMode, K(MODE_DIG))};
// Only the filter is tested and the sub-command doesn't matter, while kDataModeDig sends the mode
// without any test.
inline constexpr Step kDataModeDigFilter[] = {If(Is(EmulationFilter), Op(SetMode, K(MODE_DIG)))};

}  // namespace model_scripts
