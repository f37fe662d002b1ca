#include "station/wiring.h"

#include <cstdint>

#include "ale/frame/aqc_call_req.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/frame/timing.h"
#include "ale/lp/lp.h"
#include "ale/session/session.h"
#include "ale/msg/data_msg.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/m110a/async_frame.h"
#include "audio/m110a/modem110a.h"
#include "audio/mixer.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "datalink/async_broadcast.h"
#include "datalink/dlp_host.h"
#include "datalink/ftp.h"
#include "datalink/gps.h"
#include "datalink/msg_send.h"
#include "datalink/payload.h"
#include "datalink/remote.h"
#include "datalink/tcp_service.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"
#include "station/engine.h"
#include "station/link_scripts.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_line.h"
#include "station/voice_id.h"

namespace {
int GpsHasFix() { return g_gpsReceiver.HasFix(); }
void GpsUtcTime(int out[7]) { g_gpsReceiver.GetUtcTime(out); }
void GpsOpened(const char *comment, const char *object) {
  g_gpsReceiver.SetReportComment(comment);
  g_gpsReceiver.SetReportObject(object);
}
void GpsBytes(const uint8_t *bytes, int count) {
  for (int i = 0; i < count; ++i) g_gpsReceiver.OnByte(bytes[i]);
}
int GpsTakeFix() { return g_gpsReceiver.TakeNewFix(); }
// The serial-tone modem under the data link.
void ModemSetTxBlockSize(int n) { g_modem110A.SetTxBlockSize(n); }
void ModemSetRxByteCallback(void (*cb)(int)) { g_modem110A.SetRxByteCallback(cb); }
void ModemSetStatusCallback(void (*cb)(int, const void *)) { g_modem110A.SetStatusCallback(cb); }
void ModemSetTxMode(int mode) { g_modem110A.SetTxMode(mode); }
void ModemEnableTx() { g_modem110A.EnableTx(); }
void ModemEnableRx() { g_modem110A.EnableRx(); }
void ModemResetRx() { g_modem110A.ResetRx(); }
void ModemSetTxModeByName(const char *keyword) { g_modem110A.SetTxModeByName(keyword); }
bool ModemTransmit(const uint8_t *bytes, int length) { return g_modem110A.Transmit(bytes, length); }
const char *ModemRxModeText() { return g_modem110A.RxModeText(); }
const char *ModemTxModeText() { return g_modem110A.TxModeText(); }
int ModemRxMode() { return g_modem110A.RxMode(); }
// The data link keys only onto a clear channel it may use: our ALE side not
// sending, the link idle with no ALE word being received (else the sound
// card would not play 110A), and no 110A signal being received.
// The ALE side's view: the serial-tone modem has the channel, receiving a
// 110A signal or playing the station's own.
bool ModemHasTheChannel() {
  return g_modem110A.RxState() != M110A_RX_SEARCH || g_modem110A.TxState() != M110A_TX_IDLE ||
         g_modem110A.TxBlocksQueued() > 0;
}
bool DataLinkChannelBusy() {
  return AleModem_GetTxState() != 9 || Audio_Is110AActive() != 1 || g_modem110A.RxState() != M110A_RX_SEARCH;
}
// A link is up, idle or with an exchange on the air, or stations are linked.
int AnyLink() { return LinkSm_IsLinked() || LinkSm_IsExchangeUnderWay() || LinkedTable_Count() > 0 ? 1 : 0; }
// A received data-link message is traffic on the ALE link.
bool IsKnownStation(const char *address) { return Db_FindOtherAddress(address) != nullptr; }
void RestartTwt() { Timer_Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod())); }
// The sound card's PTT: with the worker running, the card's thread asks and
// the worker keys; without it (the worker itself, or before start) at once.
void AskOrKey(bool on) {
  if (Engine_IsRunning() && !Engine_OnWorkerThread()) {
    Radio_AskPtt(on);
  } else if (on) {
    Radio_PttOn();
  } else {
    Radio_PttOff();
  }
}
}  // namespace

void Wiring_Install() {
  // The link state machine: scripts and voice identification.
  LinkSmHooks link;
  link.linkUpScript = LinkScripts_RunLinkUp;
  link.linkDownScript = LinkScripts_RunLinkDown;
  link.playVoiceId = VoiceId_Play;
  link.playVoiceIdIfDue = VoiceId_PlayIfDue;
  link.dataSignal = ModemHasTheChannel;
  LinkSm_SetHooks(&link);

  // The remote-control interface: MMI lines, calls, the CAT port.
  RemoteHooks remote;
  // Lines from the client are outside the operator's control: refused when
  // too long, and any file they name stays in the station folder.
  remote.executeLine = MmiLine_RunFromOutside;
  remote.callAddress = Ale_CallAddress;
  remote.callOne = Ale_CallOne;
  remote.clearAddress = Ale_ClearAddress;
  remote.isLinkedAndQuiet = LinkSm_IsLinkedAndQuiet;
  remote.anyLink = AnyLink;
  remote.setTerminatorThisIs = AleFrame_SetTerminatorThisIs;
  remote.setTerminatorThisWas = AleFrame_SetTerminatorThisWas;
  remote.openCatPort = Radio_OpenCatPort;
  remote.lineError = Mmi_GetLastError;
  Remote_SetHooks(remote);
  // The network servers change station state only on the engine worker.
  TcpService_SetWorkerRunner(MmiLine_RunTask);

  // The demodulator feeds the word layer.
  FskWordLayer words;
  words.onSymbol = AleModem_OnSymbol;
  words.anySyncSeen = AleModem_AnySyncSeen;
  FskDemod_SetWordLayer(&words);

  // The sound card: ALE transmit words, the radio's PTT, the data link.
  SoundCardHooks card;
  card.aleTxState = AleModem_GetTxState;
  card.aleBlocksQueued = AleModem_TxQueueCount;
  card.aleNextSymbol = AleModem_NextTxSymbol;
  card.aleResetDecoders = AleModem_DropWordSync;  // the audio thread: sync only
  card.aleTxUnderrun = AleEvent_PostTxUnderrun;
  card.txComplete110A = DlpHost_OnTransmissionPlayed;
  card.pttOn = [] { AskOrKey(true); };
  card.pttKeyed = [] { return Radio_PttAsksDone() ? 1 : 0; };
  card.pttAwaitKeyed = [](int ms) { return Radio_AwaitPttAsks(ms) ? 1 : 0; };
  card.pttOff = [] { AskOrKey(false); };
  card.linkedAndQuiet = LinkSm_IsLinkedAndQuiet;
  card.opened = DlpHost_Init;
  Audio_SetStationHooks(card);

  // Radio control: the link's timer and state, the data link, the speaker,
  // the GPS receiver on its port.
  RadioHooks radio;
  radio.restartTwa = AleTiming_StartTwaTimer;
  radio.linkState = LinkSm_GetState;
  radio.linkAddresses = DlpHost_SetAddresses;
  radio.speakerLevel = Mixer_SetSpeakerLevel;
  radio.gpsOpened = GpsOpened;
  radio.gpsBytes = GpsBytes;
  radio.gpsTakeFix = GpsTakeFix;
  Radio_SetHooks(&radio);

  // The database tells radio control of stored channels.
  Db_SetChannelStoredHook(Radio_OnChannelStored);

  // The clock follows the GPS receiver; the data link counts on the tick.
  const TodGpsSource gps{GpsHasFix, GpsUtcTime};
  Tod_SetGpsSource(&gps);
  Timer_SetTickHook(DlpHost_Tick);
  Timer_SetTickQuiet(DlpHost_TickQuiet, DlpHost_TicksSkipped);

  // Event lines show the protection level and pass AMDs to position reports.
  EventLineHooks lines;
  lines.lpLevel = Lp_GetLevel;
  lines.positionReport = PosRep_Parse;
  Display_SetEventLineHooks(&lines);
  // The data link over the serial-tone modem, and the transports of payloads.
  DlpHostHooks dlp;
  dlp.setTxBlockSize = ModemSetTxBlockSize;
  dlp.setRxByteCallback = ModemSetRxByteCallback;
  dlp.setStatusCallback = ModemSetStatusCallback;
  dlp.setTxMode = ModemSetTxMode;
  dlp.enableTx = ModemEnableTx;
  dlp.enableRx = ModemEnableRx;
  dlp.resetRx = ModemResetRx;
  dlp.setTxModeByName = ModemSetTxModeByName;
  dlp.transmit = ModemTransmit;
  dlp.maxTransmitBytes = Modem110A::MaxTransmitBytes;
  dlp.rxModeText = ModemRxModeText;
  dlp.txModeText = ModemTxModeText;
  dlp.rxMode = ModemRxMode;
  dlp.channelBusy = DataLinkChannelBusy;
  dlp.restartTwa = AleTiming_StartTwaTimer;
  dlp.restartTwt = RestartTwt;
  dlp.firstToAddress = AleFrame_GetToAddress;
  dlp.markDataSource = AleRx_SetDataSourceDlp;
  DlpHost_SetHooks(dlp);

  PayloadHooks payload;
  payload.queueDataMessage = DataMsg_Queue;
  payload.sendAsync = AsyncFrame_Send;
  Payload_SetHooks(payload);

  // Queued messages call their station and clear the link when done.
  MsgSendHooks delivery;
  delivery.setTerminatorThisIs = AleFrame_SetTerminatorThisIs;
  delivery.callAddress = Ale_CallAddress;
  delivery.clearAddress = Ale_ClearAddress;
  MsgSend_SetHooks(delivery);

  // File transfer calls the station unless linked, and replies to the caller.
  FtpHooks ftp;
  ftp.setTerminatorThisIs = AleFrame_SetTerminatorThisIs;
  ftp.placeCall = Ale_PlaceCall;
  ftp.isLinkedAndQuiet = LinkSm_IsLinkedAndQuiet;
  ftp.setDataAddress = AleFrame_SetDataAddress;
  ftp.lastCaller = AleRx_GetLastCaller;
  ftp.setAckRequestFlag = CallReq_SetAckRequestFlag;
  ftp.setInlinkFlag = CallReq_SetInlinkFlag;
  ftp.isKnownStation = IsKnownStation;
  Ftp_SetHooks(ftp);
}
