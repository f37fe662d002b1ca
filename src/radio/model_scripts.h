// The operation scripts of the model rows, tuning side: channel tune, radio
// panel, the CAT emulation's pass-through, split transmit frequency and
// scanning. Included by models.cpp only; the keying, muting, close-down and
// set-up scripts follow in model_scripts_keying.h and model_scripts_setup.h.
#pragma once

#include "core/events.h"
#include "platform/serial_port.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_steps.h"

namespace model_scripts {

using namespace steps;
using enum RadioOp;
using enum Arg;
using enum When;

// ---- Radio control's own actions (models.cpp) ----
void SgcTune(const OpCall& c);
// Both PTT scripts of the SGC-2000 run through this one action. They differ only in the request
// number, 1 to key and 2 to unkey, which SetSgcRequest has to leave behind before the BREAK
// starts.
void SgcBreak(const OpCall& c);
void TxdPulse(const OpCall& c);
// In the tuning and keying scripts the first argument picks the call: 0 tunes, 1 keys, 2 unkeys
// and 9 closes down. Only call 0 brings a record along.
void DllCall(const OpCall& c);
void DllReply(const OpCall& c);
void SetVolumeLevel(const OpCall& c);

// ---- Arguments and conditions used throughout ----
inline constexpr ArgSpec rxF = A(RxFreq), rxM = A(RxMode), txF = A(TxFreq), txM = A(TxMode);
// The transmit pair serves the split scripts, which run before keying. The tune and panel scripts
// take only the receive pair from here.
inline constexpr ArgSpec curRxF = A(CurRxFreq), curRxM = A(CurRxMode), curTxF = A(CurTxFreq), curTxM = A(CurTxMode);
inline constexpr ArgSpec number = A(Number), rec = A(Record), ch0 = A(Channel0);
// f and m hold the one value that the CAT emulation passes on, so a pass-through script uses one
// or the other. kw goes to SetMode as a second argument in the Kenwood scripts.
inline constexpr ArgSpec f = A(Freq), m = A(Mode), level = A(Level), kw = A(KenwoodModel);
// The FT-920DATA sends every frequency 2125 Hz low.
constexpr int kFt920DataOffset = -2125;

// The two are opposites, so a script that tests one on one step and the other on the next sends
// exactly one of them, as kTuneXk2100 does.
inline constexpr Cond changed = Is(ModeChanged), unchanged = Not(ModeChanged);
inline constexpr Cond mem = Is(MemoryChannels), notMem = Not(MemoryChannels);
// If guards a single step, so the split scripts repeat this test on each command and on each
// pause. A pause without it would hold up keying although nothing had been sent.
inline constexpr Cond split = Is(SplitChanged);

// ---- Channel tune ----
inline constexpr Step kTuneFreqMode[] = {Op(SetFrequency, rxF), If(changed, Op(SetMode, rxM))};
// The Yaesu five-byte radios: the current channel's mode first.
inline constexpr Step kTuneModeFreq[] = {If(changed, Op(SetMode, curRxM)), Op(SetFrequency, curRxF)};
// Mode on every tune, and again when it changed.
inline constexpr Step kTuneModeTwice[] = {Op(SetFrequency, rxF), Op(SetMode, rxM), If(changed, Op(SetMode, rxM))};
// SetChannel is given a bare frequency here, while the record-tuned types further down hand the
// same operation a whole record. A driver's SetChannel therefore fits only one of the two kinds of
// script.
inline constexpr Step kTuneAr5000[] = {Op(SetChannel, rxF), If(changed, Op(SetMode, rxM))};
inline constexpr Step kTuneSlot[] = {Slot(Op(SetFrequency, rxF)), If(changed, Slot(Op(SetMode, rxM)))};
// The FT-450: the same test, but the record is not remembered.
inline constexpr Step kTuneFt450[] = {Slot(Op(SetFrequency, rxF)), If(Is(ModeDue), Slot(Op(SetMode, rxM)))};
inline constexpr Step kTuneKenwood[] = {Slot(Op(SetFrequency, rxF)), If(changed, Slot(Op(SetMode, rxM, kw)))};
// SetMode takes the receive and the transmit mode in one call, so this script can't be swapped for
// kTuneFreqMode, which passes one mode.
inline constexpr Step kTuneTt588Rem[] = {Op(SetFrequency, rxF), If(changed, Op(SetMode, rxM, txM))};
inline constexpr Step kTuneTwoRadios[] = {Op(SetFrequency, rxF), If(changed, Op(SetMode, rxM)),
                                          If(changed, Second(Op(SetFrequency, txF))),
                                          If(changed, Second(Op(SetMode, txM)))};
inline constexpr Step kTuneFuruno[] = {Op(SetFrequency, rxF), If(changed, Op(SetMode, rxM)),
                                       If(changed, Op(SetTxFrequency, txF))};
// Both frequencies go out on every tune, and only the mode waits for a change. A tune that alters
// nothing but the transmit frequency therefore still reaches the radio.
inline constexpr Step kTuneFreqTxMode[] = {Op(SetFrequency, rxF), Op(SetTxFrequency, txF), If(changed, Op(SetMode, rxM))};
// Both frequencies go out on every tune. The transmit mode follows as the last step and only when
// ForceModeUpdate holds, so a plain tune in an unchanged mode sends two commands.
inline constexpr Step kTuneIcomMarine[] = {Slot(Op(SetFrequency, rxF)), If(changed, Slot(Op(SetMode, rxM))),
                                           Slot(Op(SetTxFrequency, txF)), If(Is(ForceModeUpdate), Slot(Op(SetMode, txM)))};
// The IC-M710RT sends the transmit mode when it differs from the remembered record's.
inline constexpr Step kTuneIcomMarineRt[] = {Slot(Op(SetFrequency, rxF)), If(changed, Slot(Op(SetMode, rxM))),
                                             Slot(Op(SetTxFrequency, txF)), If(Is(TxModeChanged), Slot(Op(SetMode, txM)))};
// The offset is added to the record's frequency as it is sent: 14,100,000 Hz goes out as
// 14,097,875 Hz. The panel, pass-through and split scripts of this type must add the same offset,
// or the radio would jump by 2125 Hz between them.
inline constexpr Step kTuneFt920Data[] = {If(changed, Op(SetMode, curRxM)), Op(SetFrequency, A(RxFreq, kFt920DataOffset))};
inline constexpr Step kTuneRf5022[] = {If(changed, Op(SetMode, rxM)), Op(SetFrequency, rxF), Op(SetTxFrequency, txF)};
// With the memory-channel option the radio is tuned by its memory number.
inline constexpr Step kTuneMemoryModeFreq[] = {If(mem, Op(SelectMemory, number)), If(notMem, changed, Op(SetMode, curRxM)),
                                               If(notMem, Op(SetFrequency, curRxF))};
// Without memory channels the record goes first and the mode second. The pause between them has
// the mode's own condition, so a tune in an unchanged mode doesn't wait for a command that never
// follows.
inline constexpr Step kTuneMicom[] = {If(mem, Op(SelectMemory, number)), If(notMem, Op(SetChannelFrequency, rec)),
                                      If(notMem, changed, Pause(200)), If(notMem, changed, Op(SetMode, rxM))};
inline constexpr Step kTuneRf350Alk[] = {If(mem, Op(SelectMemory, number)), If(notMem, changed, Op(SetMode, rxM)),
                                         If(notMem, Op(SetFrequency, rxF))};
inline constexpr Step kTuneMemoryOrRecord[] = {If(mem, Op(SelectMemory, number)), If(notMem, Op(SetChannel, rec))};
// Three cases exclude each other: with memory channels only the number is sent, after a mode
// change the whole record, and otherwise just the frequency. One tune therefore sends one command.
inline constexpr Step kTuneXk2100[] = {If(mem, Op(SelectMemory, number)), If(notMem, changed, Op(SetChannel, rec)),
                                       If(notMem, unchanged, Op(SetFrequency, rxF))};
// With memory channels the number stands for frequency and mode together, so both later steps are
// skipped. Without them the frequency is sent every time and the mode only after a change.
inline constexpr Step kTuneMemorySlot[] = {If(mem, Slot(Op(SelectMemory, number))), If(notMem, Slot(Op(SetFrequency, rxF))),
                                           If(notMem, changed, Slot(Op(SetMode, rxM)))};
inline constexpr Step kTuneRecord[] = {Op(SetChannel, rec)};
// The digital-mode channel form of the FT-817DIG and the VX-1700J2B.
inline constexpr Step kTuneFt817Dig[] = {Named("FT817DIG_SetChannel", SetDataChannel, rec)};
inline constexpr Step kTuneVx1700J2B[] = {Named("VX1700J2B_SetChannel", SetDataChannel, rec)};
// The same record is sent twice, first for the receiving side and then through SetTxChannel for
// the transmitting side.
inline constexpr Step kTuneTbus[] = {Op(SetChannel, rec), Op(SetTxChannel, rec)};
// SelectMemory gets the whole record here, not the channel number as in kTuneRf3200. Neither
// script tests the memory-channel option, so these types have no way to tune by frequency here.
inline constexpr Step kTuneHf90m[] = {Op(SelectMemory, rec)};
inline constexpr Step kTuneRf3200[] = {Op(SelectMemory, number)};
inline constexpr Step kTunePcr[] = {Op(SetFrequencyMode, rxF, rxM)};
// The SGC-2000 and TXDPULSE tune by BREAK steps on their timers.
inline constexpr Step kTuneSgc2000[] = {Silent(Control("SGC2000_StartTune", SgcTune, rec))};
// No record is passed, because a pulse only moves the radio on by one channel. The script can't
// aim at a given channel.
inline constexpr Step kTuneTxdPulse[] = {Control("Radio_StartTxdPulse", TxdPulse)};
inline constexpr Step kTuneDll[] = {Control("RadioDll_Call", DllCall, K(0), rec)};

// ---- Radio panel: frequency and mode, always both ----
inline constexpr Step kPanelFreqMode[] = {Op(SetFrequency, rxF), Op(SetMode, rxM)};
inline constexpr Step kPanelModeFreq[] = {Op(SetMode, rxM), Op(SetFrequency, rxF)};
// The current values take the place of the record's receive values, as in kTuneModeFreq, and the
// mode again precedes the frequency.
inline constexpr Step kPanelModeFreqCurrent[] = {Op(SetMode, curRxM), Op(SetFrequency, curRxF)};
inline constexpr Step kPanelSlot[] = {Slot(Op(SetFrequency, rxF)), Slot(Op(SetMode, rxM))};
inline constexpr Step kPanelKenwood[] = {Slot(Op(SetFrequency, rxF)), Pause(200), Slot(Op(SetMode, txM, kw))};
inline constexpr Step kPanelFlex[] = {Slot(Op(SetFrequency, rxF)), Pause(200), Slot(Op(SetMode, rxM))};
inline constexpr Step kPanelTt588Rem[] = {Op(SetFrequency, rxF), Pause(200), Op(SetMode, rxM, txM)};
inline constexpr Step kPanelRf350Alk[] = {Op(SetMode, rxM), Pause(200), Op(SetFrequency, rxF)};
// The receive frequency is sent a second time as the transmit frequency, so a setting made on the
// panel is simplex. The two pauses add 400 to the script's run time.
inline constexpr Step kPanelIcomMarine[] = {Slot(Op(SetFrequency, rxF)), Pause(200), Slot(Op(SetMode, rxM)), Pause(200),
                                            Slot(Op(SetTxFrequency, rxF))};
inline constexpr Step kPanelJsb[] = {Op(SetFrequency, rxF), Pause(50), Op(SetTxFrequency, txF), Pause(50), Op(SetMode, rxM)};
inline constexpr Step kPanelFt920Data[] = {Op(SetMode, curRxM), Op(SetFrequency, A(RxFreq, kFt920DataOffset))};
// Both values go to VFO B, so the usual SetMode and SetFrequency operations are not used for this
// panel.
inline constexpr Step kPanelFt1000MpQss[] = {Op(SetModeVfoB, curRxM), Op(SetFrequencyVfoB, curRxF)};
inline constexpr Step kPanelAr5000[] = {Op(SetChannel, rxF), Op(SetMode, rxM)};
inline constexpr Step kPanelK505[] = {Op(SetFrequency, rxF), Op(SetMode, rxM), Op(SetTxFrequency, txF)};
// The panel ignores the memory-channel option and always writes the record. The mode goes through
// SetModeFilter, where the channel tune of the same type uses SetMode.
inline constexpr Step kPanelMicom[] = {Op(SetChannelFrequency, rec), Op(SetModeFilter, curRxM)};
inline constexpr Step kPanelRf5022[] = {Op(SetFrequency, rxF), Op(SetTxFrequency, rxF), Op(SetMode, rxM)};
inline constexpr Step kPanelTwoRadios[] = {Op(SetFrequency, rxF), Op(SetMode, rxM), Second(Op(SetFrequency, rxF)),
                                           Second(Op(SetMode, rxM))};
inline constexpr Step kPanelT4150[] = {Op(SetFrequency, rxF), Op(SetMode, rxM), Op(SetPaFrequency, txF),
                                       Op(SetTxFrequency, rxF), Op(SetTxMode, rxM)};
inline constexpr Step kPanelFuruno[] = {Op(SetFrequency, rxF), Op(SetMode, rxM), Op(SetTxFrequency, rxF)};
inline constexpr Step kPanelRf350[] = {Op(SetFrequencyAndMode, rec)};
// The scratch record must be filled before the timer is started, since the BREAK steps run later,
// after this script has ended.
inline constexpr Step kPanelSgc2000[] = {ScratchRecord(), Timer(EV_SGC2000_DIRECT_TUNE_BREAK_ON, 10)};

// ---- The CAT emulation's pass-through of a frequency or a mode ----
inline constexpr Step kPassFrequency[] = {Op(SetFrequency, f)};
inline constexpr Step kPassMode[] = {Op(SetMode, m)};
inline constexpr Step kPassSlotFrequency[] = {Slot(Op(SetFrequency, f))};
inline constexpr Step kPassSlotMode[] = {Slot(Op(SetMode, m))};
inline constexpr Step kPassKenwoodMode[] = {Slot(Op(SetMode, m, kw))};
// One incoming frequency sets both sides, so the transmit frequency can't stay behind on an old
// channel when a program tunes through the CAT emulation.
inline constexpr Step kPassIcomMarineFrequency[] = {Slot(Op(SetFrequency, f)), Pause(50), Slot(Op(SetTxFrequency, f))};
inline constexpr Step kPassFt600Frequency[] = {Op(SetFrequency, f), Pause(50), Op(SetFrequencyVfoB, f)};
// The emulation's frequency is shifted like a channel's: 7,050,000 Hz goes out as 7,047,875 Hz.
inline constexpr Step kPassFt920DataFrequency[] = {Op(SetFrequency, A(Freq, kFt920DataOffset))};
inline constexpr Step kPassFreqTxFreq[] = {Op(SetFrequency, f), Op(SetTxFrequency, f)};
inline constexpr Step kPassModeTxMode[] = {Op(SetMode, m), Op(SetTxMode, m)};
inline constexpr Step kPassTwoRadiosFrequency[] = {Op(SetFrequency, f), Second(Op(SetFrequency, f))};
inline constexpr Step kPassTwoRadiosMode[] = {Op(SetMode, m), Second(Op(SetMode, m))};
inline constexpr Step kPassDataMode[] = {Op(SetDataMode, m)};
// Types that only take whole records: channel 0 carries the pair.
inline constexpr Step kPassSgc2000Steps[] = {ScratchPass(), Timer(EV_SGC2000_DIRECT_TUNE_BREAK_ON, 10)};
// SetFrequencyMode wants both values, but the emulation delivers one at a time. ScratchPass
// therefore has to run first, and the pair is then read back from channel 0.
inline constexpr Step kPassPcrSteps[] = {ScratchPass(), Op(SetFrequencyMode, A(Channel0Freq), A(Channel0Mode))};
inline constexpr Step kPassRecord[] = {ScratchPass(), Op(SetChannel, ch0)};

// The first member answers a frequency and the second a mode. An empty member means that the type
// sends nothing for that kind of request.
inline constexpr PassScripts kPass = {kPassFrequency, kPassMode};
inline constexpr PassScripts kPassSlot = {kPassSlotFrequency, kPassSlotMode};
inline constexpr PassScripts kPassKenwood = {kPassSlotFrequency, kPassKenwoodMode};
inline constexpr PassScripts kPassIcomMarine = {kPassIcomMarineFrequency, kPassSlotMode};
inline constexpr PassScripts kPassFt600 = {kPassFt600Frequency, kPassMode};
inline constexpr PassScripts kPassFt920Data = {kPassFt920DataFrequency, kPassMode};
inline constexpr PassScripts kPassRf5022 = {kPassFreqTxFreq, kPassMode};
inline constexpr PassScripts kPassTransmitToo = {kPassFreqTxFreq, kPassModeTxMode};
inline constexpr PassScripts kPassTwoRadios = {kPassTwoRadiosFrequency, kPassTwoRadiosMode};
inline constexpr PassScripts kPassModeOnly = {{}, kPassMode};
inline constexpr PassScripts kPassTk80 = {{}, kPassSlotMode};
inline constexpr PassScripts kPassTt588Rem = {kPassFrequency, kPassDataMode};
// The same steps serve both requests, because the whole pair is sent whichever half of it has
// changed.
inline constexpr PassScripts kPassSgc2000 = {kPassSgc2000Steps, kPassSgc2000Steps};
inline constexpr PassScripts kPassPcr = {kPassPcrSteps, kPassPcrSteps};
inline constexpr PassScripts kPassByRecord = {kPassRecord, kPassRecord};

// ---- Split transmit frequency (before keying) ----
inline constexpr Step kSplitGenericIcom[] = {If(Is(CustomSplitSet), split, Op(EqualizeVfos)),
                                             If(Is(CustomSplitSet), split, Pause(100))};
// Unlike kSplitGenericIcom this asks only whether the split changed, with no custom setting in
// between. The pause gives the radio time before it is keyed.
inline constexpr Step kSplitEqualize[] = {If(split, Op(EqualizeVfos)), If(split, Pause(100))};
// VFO 1 is selected, loaded with the transmit values and left again. The closing SelectVfo 0
// matters: without it the next channel tune would write into the transmit VFO. The pauses add up
// to 700, against 400 in kSplitVfoB100, and all of it delays keying.
inline constexpr Step kSplitVfoB200[] = {
    If(split, Op(SelectVfo, K(1))), If(split, Pause(200)), If(split, Op(SetFrequency, curTxF)), If(split, Pause(200)),
    If(split, Op(SetMode, curTxM)), If(split, Pause(200)), If(split, Op(SelectVfo, K(0))),   If(split, Pause(100))};
inline constexpr Step kSplitVfoB100[] = {
    If(split, Op(SelectVfo, K(1))), If(split, Pause(100)), If(split, Op(SetFrequency, curTxF)), If(split, Pause(100)),
    If(split, Op(SetMode, curTxM)), If(split, Pause(100)), If(split, Op(SelectVfo, K(0))),   If(split, Pause(100))};
// The same round trip as with the VFOs, but between main and sub. The return to 0 must stay the
// last command, so that later tuning reaches the main side again.
inline constexpr Step kSplitSub[] = {
    If(split, Op(SelectMainSub, K(1))), If(split, Pause(100)), If(split, Op(SetFrequency, curTxF)),
    If(split, Pause(100)),              If(split, Op(SetMode, curTxM)), If(split, Pause(100)),
    If(split, Op(SelectMainSub, K(0))), If(split, Pause(100))};
inline constexpr Step kSplitSecondRadio[] = {If(split, Second(Op(SetFrequency, curTxF))), If(split, Pause(200)),
                                             If(split, Second(Op(SetMode, curTxM))), If(split, Pause(200))};
// Every time: the VFO dance ending as scan start leaves it.
inline constexpr Step kSplitKenwood[] = {
    Slot(Op(SelectRxVfo, K(1))),  Pause(100), Slot(Op(SelectTxVfo, K(0))), Pause(100),
    Slot(Op(SetMode, A(ScanTxMode), kw)), Pause(100), Slot(Op(SetTxFrequency, A(LastRxFreq))), Pause(100),
    If(Is(KenwoodModelIn, Models({3, 6, 8, 12})), Pause(500)), Slot(Op(SelectRxVfo, K(0))), Pause(100),
    Slot(Op(SelectTxVfo, K(1))),  Pause(100)};
// Like kSplitKenwood this runs before each keying without asking whether the split changed, so its
// six pauses cost 600 every time. It ends with receive on VFO 0 and transmit on VFO 1, the state
// that kScanVfoStart sets up.
inline constexpr Step kSplitFlex[] = {Slot(Op(SelectRxVfo, K(1))), Pause(100), Slot(Op(SelectTxVfo, K(0))), Pause(100),
                                      Slot(Op(SetMode, A(ScanTxMode))), Pause(100),
                                      Slot(Op(SetTxFrequency, A(LastRxFreq))), Pause(100),
                                      Slot(Op(SelectRxVfo, K(0))), Pause(100), Slot(Op(SelectTxVfo, K(1))), Pause(100)};
inline constexpr Step kSplitFt600[] = {If(split, Op(SetFrequencyVfoB, curTxF)), If(split, Pause(100))};
inline constexpr Step kSplitFt920[] = {If(split, Op(SetFrequencyVfoB, curTxF)), If(split, Pause(100)),
                                       If(split, Op(SetModeVfoB, curTxM)), If(split, Pause(100))};
// The transmit frequency needs the same offset as the receive frequency. Leaving it out here alone
// would put the two sides 2125 Hz apart.
inline constexpr Step kSplitFt920Data[] = {If(split, Op(SetFrequencyVfoB, A(CurTxFreq, kFt920DataOffset))),
                                           If(split, Pause(100)), If(split, Op(SetModeVfoB, curTxM)),
                                           If(split, Pause(100))};
// No frequency is passed here, unlike in kSplitTxFrequency, so the two scripts can't be merged.
inline constexpr Step kSplitFt990[] = {If(split, Op(SetTxFrequency)), If(split, Pause(100))};
inline constexpr Step kSplitTxFrequency[] = {If(split, Op(SetTxFrequency, curTxF)), If(split, Pause(100))};
inline constexpr Step kSplitT4150[] = {If(split, Op(SetTxFrequency, curTxF)), If(split, Pause(200)),
                                       If(split, Op(SetTxMode, curTxM)), If(split, Pause(200))};
inline constexpr Step kSplitFuruno[] = {If(split, Op(SetTxFrequency, curTxF))};
// There is no test for a changed split, so the transmit frequency is sent before every keying,
// even when it is still the same.
inline constexpr Step kSplitEveryTime[] = {Op(SetTxFrequency, curTxF)};
inline constexpr Step kSplitRf1310[] = {Op(SetTxFrequency, curTxF), Op(SetTxMode, curTxM)};
inline constexpr Step kSplitRf350Alk[] = {Op(SendComma0)};
// No transmit frequency is sent for this type. The step before keying only ends the scan, with the
// command that kScanStop uses.
inline constexpr Step kSplitAdat[] = {Op(ScanStop)};

// ---- Scan start and stop ----
inline constexpr Step kScanSplitOn[] = {Op(SplitOn), Pause(200)};
inline constexpr Step kScanSplitOff[] = {Op(SplitOff), Pause(200)};
inline constexpr Step kScanGenericOn[] = {If(Is(CustomSplitVfo), Op(SplitOn)), If(Is(CustomSplitVfo), Pause(200))};
inline constexpr Step kScanGenericOff[] = {If(Is(CustomSplitVfo), Op(SplitOff)), If(Is(CustomSplitVfo), Pause(200))};
// Models 4 and 5 (TS-440S, R-5000) have no split to switch.
inline constexpr Cond kSplitModels = Not(KenwoodModelIn, Models({4, 5}));
// Receive stays on VFO 0 and transmit goes to VFO 1. For models 4 and 5 all four steps drop out,
// pauses included, so scanning starts at once.
inline constexpr Step kScanKenwoodStart[] = {If(kSplitModels, Slot(Op(SelectRxVfo, K(0)))), If(kSplitModels, Pause(100)),
                                             If(kSplitModels, Slot(Op(SelectTxVfo, K(1)))), If(kSplitModels, Pause(200))};
// The only difference from kScanKenwoodStart is the first pause, 200 in place of 100, which makes
// 400 in all against 300.
inline constexpr Step kScanKenwoodHsStart[] = {If(kSplitModels, Slot(Op(SelectRxVfo, K(0)))), If(kSplitModels, Pause(200)),
                                               If(kSplitModels, Slot(Op(SelectTxVfo, K(1)))), If(kSplitModels, Pause(200))};
inline constexpr Step kScanVfoStart[] = {Slot(Op(SelectRxVfo, K(0))), Pause(100), Slot(Op(SelectTxVfo, K(1))), Pause(200)};
// Both sides return to VFO 0, which ends the split that kScanVfoStart or one of the Kenwood starts
// has set up.
inline constexpr Step kScanVfoStop[] = {Slot(Op(SelectRxVfo, K(0))), Pause(200), Slot(Op(SelectTxVfo, K(0))), Pause(200)};
inline constexpr Step kScanStartPaused[] = {Op(ScanStart), Pause(200)};
inline constexpr Step kScanStopPaused[] = {Op(ScanStop), Pause(200)};
inline constexpr Step kScanComma1[] = {Op(SendComma1)};
inline constexpr Step kScanComma0[] = {Op(SendComma0)};
// SendComma0 alone ends the scan in kScanRf350Alk. Here ScanStop goes ahead of it, with a pause of
// 20 after each command.
inline constexpr Step kScanRf350AlkTncStop[] = {Op(ScanStop), Pause(20), Op(SendComma0), Pause(20)};
inline constexpr Step kScanStart[] = {Op(ScanStart)};
inline constexpr Step kScanStop[] = {Op(ScanStop)};

// The first member runs when a scan starts and the second when it stops. An empty first member, as
// in the next row, leaves the radio as it is at the start.
inline constexpr ScanScripts kScanSplit = {kScanSplitOn, kScanSplitOff};
inline constexpr ScanScripts kScanSplitStopOnly = {{}, kScanSplitOff};
inline constexpr ScanScripts kScanGenericIcom = {kScanGenericOn, kScanGenericOff};
inline constexpr ScanScripts kScanKenwood = {kScanKenwoodStart, kScanVfoStop};
inline constexpr ScanScripts kScanKenwoodHs = {kScanKenwoodHsStart, kScanVfoStop};
inline constexpr ScanScripts kScanVfo = {kScanVfoStart, kScanVfoStop};
inline constexpr ScanScripts kScanPaused = {kScanStartPaused, kScanStopPaused};
inline constexpr ScanScripts kScanRf350Alk = {kScanComma1, kScanComma0};
inline constexpr ScanScripts kScanRf350AlkTnc = {kScanComma1, kScanRf350AlkTncStop};
inline constexpr ScanScripts kScanPlain = {kScanStart, kScanStop};

}  // namespace model_scripts
