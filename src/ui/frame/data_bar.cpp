#include "ui/frame/data_bar.h"

#ifdef KESTREL_HAVE_QT
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "datalink/payload.h"
#include "ui/fw/fw.h"
#include "ui/frame/main_frame_window.h"

namespace {

const DataBarCalls kStationCalls = {
    AleFrame_SetTerminatorThisIs, Ale_CallOne, AleFrame_SetDataAddress, Calls_SendText,
    Ale_SetClearAfterMessage,     Ale_ResetModem,        MmiLine_Run,             Timer_Start,
};
const DataBarCalls *g_calls = &kStationCalls;

std::string Upper(std::string s) {
  AleUtil_ToUpper(s.data());
  return s;
}

std::string FirstLine(const std::string &s) { return s.substr(0, s.find_first_of("\r\n")); }

}  // namespace

void DataBar_SetCallsForTest(const DataBarCalls *calls) { g_calls = calls != nullptr ? calls : &kStationCalls; }

CDataDialogBar::CDataDialogBar(fw::DialogBar *bar) : bar_(bar) {
  fw::Controls &c = bar_->Ctl();
  c.SetLimit(IDC_DATA_ADDRESS, kDataAddressChars);
  // The widest mode's limit; the narrower ones are checked when sent, so
  // switching modes never cuts a typed text short.
  c.SetLimit(IDC_DATA_TEXT, kDataTextChars);
  // Addresses are upper case as they are typed.
  c.SetUpperCase(IDC_DATA_ADDRESS);
}

void CDataDialogBar::ResetModeButtons() {
  fw::Controls &c = bar_->Ctl();
  c.SetCheck(IDC_MODE_AMD, 1);
  c.SetCheck(IDC_MODE_DTM, 0);
  c.SetCheck(IDC_MODE_DBM, 0);
  c.SetCheck(IDC_MODE_FS1052, 0);
  c.SetCheck(IDC_ARQ, 0);
}

void CDataDialogBar::Enable(int flag) { bar_->setEnabled(flag == 1); }

bool CDataDialogBar::ReadText(int limit, std::string *text) {
  fw::Controls &c = bar_->Ctl();
  *text = FirstLine(c.Text(IDC_DATA_TEXT));
  if (static_cast<int>(text->size()) <= limit) return true;
  char message[96];
  std::snprintf(message, sizeof message, fw::kDdxTextLength, limit);
  fw::MessageBox(message, std::string(), fw::BOX_WARNING);
  c.Focus(IDC_DATA_TEXT);
  return false;
}

void CDataDialogBar::OnSendData() {
  fw::Controls &c = bar_->Ctl();
  const std::string address = Upper(FirstLine(c.Text(IDC_DATA_ADDRESS)).substr(0, kDataAddressChars));
  g_calls->setTerminatorThisIs();
  if (address.empty()) return;

  std::string text;
  bool sent = false;
  if (c.Check(IDC_MODE_AMD) == 1) {
    if (!ReadText(kAmdTextChars, &text) || text.empty()) return;
    text = Upper(text);
    // As the console's AMD: a frame on the link while one is up, else a new call
    // that carries the text after its handshake (a link frame asked for with no
    // link up would go as a bare call, the text left behind).
    sent = g_calls->callWithAmd(address.c_str(), text.c_str()) == 1;
  } else {
    if (!ReadText(kDataTextChars, &text) || text.empty()) return;
    int transport = TRANSPORT_FS1052;
    if (c.Check(IDC_MODE_DTM) == 1) transport = TRANSPORT_DTM_TEXT;
    else if (c.Check(IDC_MODE_DBM) == 1) transport = TRANSPORT_DBM_TEXT;
    g_calls->setDataAddress(address.c_str());
    text += "\n";
    std::vector<char> body(text.begin(), text.end());
    body.push_back('\0');
    PayloadRequest request{};
    std::snprintf(request.destination, sizeof request.destination, "%s", address.c_str());
    request.arq = c.Check(IDC_ARQ) == 1 ? 1 : 0;
    request.transport = transport;
    request.data = reinterpret_cast<uint8_t *>(body.data());
    request.length = static_cast<int>(text.size());
    sent = g_calls->sendText(&request) >= 0;
  }
  g_calls->setClearAfterMessage(0);
  // A refused call or message keeps its text for another try, and no line
  // claims it was sent.
  if (!sent) return;
  Display_PrintData("[%s]>>[%s]%s\n", Display_TimeStamp(), address.c_str(), text.c_str());
  c.SetText(IDC_DATA_TEXT, std::string());
}

void CDataDialogBar::OnResetModem() { g_calls->resetModem(); }

void CDataDialogBar::OnSendReport() {
  fw::Controls &c = bar_->Ctl();
  if (c.Check(IDC_MMI_MODE) != 1) {
    // The link state machine decides whether there is a link to send it on.
    g_calls->startTimer(EV_INITIATE_LINKED_REPORT, 100);
    return;
  }
  std::string line;
  if (!ReadText(kMmiLineChars, &line)) return;
  // The event text stays: the command's output goes on top of what it held.
  g_calls->runMmiLine(line.c_str(), line.size(), MMI_FROM_OPERATOR);
  c.SetText(IDC_DATA_TEXT, std::string());
}

void CDataDialogBar::OnUpdateCmdUI() {
  fw::Controls &c = bar_->Ctl();
  c.Enable(IDC_MODE_FS1052, Db_GetConfig()->modemEnable != 0);
  c.SetText(IDC_SEND_REPORT, c.Check(IDC_MMI_MODE) == 1 ? "COMMAND" : "SEND RPT");
}
#endif
