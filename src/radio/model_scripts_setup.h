// The set-up scripts of the model rows: the steps after the CAT port is open
// with the type's settings and terminators. Included by models.cpp only
// (after model_scripts.h).
#pragma once

#include "radio/model_scripts.h"

namespace model_scripts {

// Spells out, as constant arrays, the ordered steps that bring each type of radio into a usable
// state once its port is open. A model row points at one array through its setup scripts, and rows
// with the same needs can share one. Op steps name a word of the driver vocabulary, which the
// row's own family table turns into a call, so the same array can send different bytes for
// different families. The other steps set control lines, handshake, timers or shared state, or
// print. Order matters: pauses, in milliseconds, give the radio time between steps, and lines or
// handshake are set before the commands that rely on them.
inline constexpr Step kSetupInit[] = {Op(Init)};
inline constexpr Step kSetupPauseInit[] = {Pause(200), Op(Init)};
inline constexpr Step kSetupPauseInitPause[] = {Pause(200), Op(Init), Pause(200)};
// No pause comes before Init here, unlike kSetupPauseInitPause; the 200 ms after it keeps whatever
// follows the script off a radio still busy with Init.
inline constexpr Step kSetupInitPause[] = {Op(Init), Pause(200)};
inline constexpr Step kSetupPause[] = {Pause(200)};
inline constexpr Step kSetupHandshake[] = {Handshake(SERIAL_HS_RTSCTS), Pause(200)};
// RemoteOn gets 200 ms to take effect before Init follows; kSetupRemoteOnInit sends the same two
// back to back.
inline constexpr Step kSetupWjcsma[] = {Op(RemoteOn), Pause(200), Op(Init)};
// Slot hands the operation a command slot to build its frame in (OpCall::slot), for families that
// build in slots; a plain Op passes none.
inline constexpr Step kSetupIcomMarine[] = {Slot(Op(RemoteOn)), Pause(200)};
inline constexpr Step kSetupJst245[] = {Pause(200), Op(RemoteOn), Pause(200)};
// Named changes the trace text, not the operation: without it the name would be the row's driver
// prefix, "_" and "RemoteOn".
inline constexpr Step kSetupJsb176[] = {Named("JST245_RemoteOn", RemoteOn), Pause(200)};
inline constexpr Step kSetupNrd535D[] = {Named("NRD535_Init", Init)};
// Kenwood: model 21 until the radio names its own; the answer to "ID;"
// carries on (reply routing). The VFOs are left alone while the resources
// are held by another program.
inline constexpr Cond kOwnVfos = Not(ResourcesHeld);
// Model 21 is set before the query so that the radio's own answer can replace it; set afterwards,
// it could overwrite that answer. RTS is up from 200 ms before the query until 200 ms after it.
// Each VFO pause carries the same condition as its command, so the script waits 600 ms while the
// resources are held and 1000 ms otherwise.
inline constexpr Step kSetupKenwood[] = {SetKenwoodModel(21),
                                         Line(CAT_RTS_ON),
                                         Pause(200),
                                         Slot(Op(QueryId)),
                                         Pause(200),
                                         Line(CAT_RTS_OFF),
                                         Pause(200),
                                         If(kOwnVfos, Slot(Op(SelectRxVfo, K(0)))),
                                         If(kOwnVfos, Pause(200)),
                                         If(kOwnVfos, Slot(Op(SelectTxVfo, K(0)))),
                                         If(kOwnVfos, Pause(200))};
// Has no RTS steps, unlike kSetupKenwood, because under RTS/CTS flow control the serial driver
// works that line itself.
inline constexpr Step kSetupKenwoodHs[] = {SetKenwoodModel(21),
                                           Handshake(SERIAL_HS_RTSCTS),
                                           Pause(200),
                                           Slot(Op(QueryId)),
                                           Pause(200),
                                           If(kOwnVfos, Slot(Op(SelectRxVfo, K(0)))),
                                           If(kOwnVfos, Pause(200)),
                                           If(kOwnVfos, Slot(Op(SelectTxVfo, K(0)))),
                                           If(kOwnVfos, Pause(200))};
// The kSetupKenwood sequence without SetKenwoodModel, so KenwoodModelId keeps its earlier value
// until something else writes it.
inline constexpr Step kSetupFlex[] = {Line(CAT_RTS_ON),
                                      Pause(200),
                                      Slot(Op(QueryId)),
                                      Pause(200),
                                      Line(CAT_RTS_OFF),
                                      Pause(200),
                                      If(kOwnVfos, Slot(Op(SelectRxVfo, K(0)))),
                                      If(kOwnVfos, Pause(200)),
                                      If(kOwnVfos, Slot(Op(SelectTxVfo, K(0)))),
                                      If(kOwnVfos, Pause(200))};
// The two conditions are opposites, so one SendR goes out: with 2 under mem, with 0 under notMem.
inline constexpr Step kSetupTk90[] = {Pause(200), If(mem, Slot(Op(SendR, K(2)))), If(notMem, Slot(Op(SendR, K(0))))};
inline constexpr Step kSetupTk90Hs[] = {Handshake(SERIAL_HS_RTSCTS), Pause(200), If(mem, Slot(Op(SendR, K(2)))),
                                        If(notMem, Slot(Op(SendR, K(0))))};
inline constexpr Step kSetupPauseRemoteOn[] = {Pause(200), Op(RemoteOn)};
inline constexpr Step kSetupFt980[] = {Op(RemoteOn), Pause(200), Op(Init), Pause(200)};
inline constexpr Step kSetupFt990[] = {Pause(200), Op(Init), Pause(200)};
inline constexpr Step kSetupRemoteOnInit[] = {Op(RemoteOn), Op(Init)};
inline constexpr Step kSetupRf350Alk[] = {Pause(200), Op(Init), Pause(200), PrintSetup("RF350ALK supports BPF bypass for QS/S")};
// SendComma0 goes out twice and ScanStop once before and once after PttOffVoice. The six pauses
// make this script last at least 1200 ms.
inline constexpr Step kSetupRf350AlkTnc[] = {Pause(200),
                                             Op(SendComma0),
                                             Pause(200),
                                             Op(SendComma0),
                                             Pause(200),
                                             Op(ScanStop),
                                             Pause(200),
                                             Op(PttOffVoice),
                                             Pause(200),
                                             PrintSetup("RF350ALK TNC supports BPF bypass for QS/S"),
                                             Op(ScanStop),
                                             Pause(200)};
inline constexpr Step kSetupRf5022[] = {Pause(200), Op(Init, K(2)), Pause(200)};
inline constexpr Step kSetupRf590A[] = {Op(SendI), Pause(200), Op(SendA0), Pause(200), Op(SendM4, K(3)), Pause(200)};
inline constexpr Step kSetupTt516[] = {Line(CAT_RTS_ON), Line(CAT_DTR_ON), Pause(200), Op(WriteMemories)};
inline constexpr Step kSetupTt538[] = {Handshake(SERIAL_HS_RTSCTS), Pause(200), Named("TT538_SendW", SendW, K(12)),
                                       Pause(200)};
inline constexpr Step kSetupTt550[] = {Line(CAT_RTS_ON), Pause(200), Op(Init), Pause(200)};
// SetVolumeLevel is not a word of the family operation list, so the starting level of 70 goes
// through a Control step instead of an Op.
inline constexpr Step kSetupRx320[] = {Line(CAT_RTS_ON), Line(CAT_DTR_ON), Op(Init),
                                       Silent(Control("Radio_SetVolume", SetVolumeLevel, K(70)))};
// Traced under TT538 names. The seven pauses, one after the RTS step and one after each of the six
// commands, add up to 1400 ms.
inline constexpr Step kSetupRx350[] = {
    Line(CAT_RTS_ON), Pause(200), Named("TT538_SendJ0", SendJ0), Pause(200), Named("TT538_SendK", SendK, K(1)),
    Pause(200), Named("TT538_SendH", SendH, K(0)), Pause(200), Named("TT538_SendI", SendI, K(127)), Pause(200),
    Named("TT538_SendG", SendG, K(3)), Pause(200), Named("TT538_SendW", SendW, K(12)), Pause(200)};
inline constexpr Step kSetupTt588Rem[] = {Handshake(SERIAL_HS_RTSCTS), Pause(200), Op(SendW, K(16)), Pause(200),
                                          Op(SendC1O, K(6))};
inline constexpr Step kSetupRacal[] = {Op(Init), Pause(200), Op(SendI), Pause(200)};
// Handshake is switched on after the first pause and directly before Init. Differs from
// kSetupPcr1500 in two places: SendJ4701 instead of SendJ4700, and 400 ms instead of 200 after
// SendJ4501.
inline constexpr Step kSetupPcr1000[] = {Pause(200), Handshake(SERIAL_HS_RTSCTS), Named("PCR1000_Init", Init), Pause(200),
                                         Op(SendJ4701), Pause(200), Op(SendJ4501), Pause(400), Op(SendJ4380), Pause(200)};
inline constexpr Step kSetupPcr1500[] = {Pause(200), Handshake(SERIAL_HS_RTSCTS), Named("PCR1500_Init", Init), Pause(200),
                                         Op(SendJ4700), Pause(200), Op(SendJ4501), Pause(200), Op(SendJ4380), Pause(200)};
inline constexpr Step kSetupR3030[] = {Op(Init), Pause(200), Op(SendW), Pause(200), Op(SendG000), Pause(200),
                                       Op(SendA1, K(3)), Pause(200)};
inline constexpr Step kSetupT4150[] = {Op(Init), Pause(200), Slot(Op(SendPWR, K(1)))};
inline constexpr Step kSetupT4180[] = {Op(Init), Pause(200), Slot(Op(SendPAP, K(1)))};
// Seven commands, each followed by 200 ms, so 1400 ms in all; a command added here needs its own
// pause to keep that spacing.
inline constexpr Step kSetupRx330[] = {Op(Init),       Pause(200), Op(SendI),       Pause(200), Op(SendK3),
                                       Pause(200),     Op(SendQ),  Pause(200),      Op(SendM3, K(3)), Pause(200),
                                       Op(SendN, K(0)), Pause(200), Op(SendP),      Pause(200)};
inline constexpr Step kSetupEk890[] = {Handshake(SERIAL_HS_RTSCTS), Op(RemoteOn)};
// Both lines are lowered, and left low, 200 ms before Init.
inline constexpr Step kSetupSkanti[] = {Line(CAT_RTS_OFF), Line(CAT_DTR_OFF), Pause(200), Op(Init)};
inline constexpr Step kSetupAr5000[] = {Handshake(SERIAL_HS_XONXOFF), Op(Init), Pause(200)};
// Sends no command: the set-up consists of raising both lines, which stay up afterwards.
inline constexpr Step kSetupAr7030[] = {Line(CAT_RTS_ON), Line(CAT_DTR_ON)};
inline constexpr Step kSetupXonXoff[] = {Handshake(SERIAL_HS_XONXOFF), Pause(200)};
inline constexpr Step kSetupRtsCts[] = {Handshake(SERIAL_HS_RTSCTS)};
inline constexpr Step kSetupTci8174[] = {Op(SetBandwidth, K(2700)), Pause(200), Op(SendAba0), Pause(200),
                                         Op(SendAt, K(127)),        Pause(200), Op(SendAa, K(3)), Pause(200)};
inline constexpr Step kSetupRemoteOnPause[] = {Op(RemoteOn), Pause(200)};
// Starts a timer and ends at once; the work goes on from the timer event, so the end of this
// script does not mean that the radio is initialised.
inline constexpr Step kSetupSgc2000[] = {Timer(EV_SGC2000_INIT_BREAK_ON, 10)};
// MICOM: 0 here means that its identity lines were not printed yet.
inline constexpr Step kSetupMicom[] = {SetKenwoodModel(0), Op(Init)};
inline constexpr Step kSetupNone[] = {Pause(200), PrintEvent("Radio Type NONE is active. Use DTR or RTS for PTT.")};
// GENERIC: the command file's loader sets the port up before the terminators.
inline constexpr Step kSetupGenericLoad[] = {Op(Load)};

}  // namespace model_scripts
