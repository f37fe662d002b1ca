// The command and data bar at the bottom of the main window: a line of text
// sent to a station as an AMD message in a call, as a DTM or DBM data
// message or over the FS-1052 data link; RESET of the ALE modem; a position
// report over the link, or (MMI checked) the line run as a command.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <cstddef>

#include "station/mmi/mmi_line.h"
#include "ui/fw/frame.h"

struct PayloadRequest;

enum DataBarControlId {
  IDC_DATA_ADDRESS = 1477,
  IDC_MODE_AMD = 1479,
  IDC_MODE_DTM = 1480,
  IDC_MODE_DBM = 1481,
  IDC_MODE_FS1052 = 1482,
  IDC_DATA_TEXT = 1483,
  IDC_ARQ = 1484,
  IDC_MMI_MODE = 1512,
};

// The most characters each field takes.
constexpr int kDataAddressChars = 15;
constexpr int kAmdTextChars = 90;
constexpr int kDataTextChars = 1023;  // DTM, DBM and FS-1052
constexpr int kMmiLineChars = 90;

// What the bar asks of the station; tests put spies in their place.
struct DataBarCalls {
  void (*setTerminatorThisIs)();
  // The AMD as the console's AMD sends it: in a frame on the link while one is up,
  // else with a new call; 1 when the call was started.
  int (*callWithAmd)(const char *address, const char *amdText);
  void (*setDataAddress)(const char *address);
  int (*sendText)(PayloadRequest *request);  // < 0: not sent
  void (*setClearAfterMessage)(int on);
  void (*resetModem)();
  int (*runMmiLine)(const char *text, size_t length, MmiLineSource source);
  void (*startTimer)(int id, unsigned ms);
};
// Null puts the station's own calls back.
void DataBar_SetCallsForTest(const DataBarCalls *calls);

// Works the controls of the bar built from kDataBar.
class CDataDialogBar {
 public:
  explicit CDataDialogBar(fw::DialogBar *bar);

  // AMD chosen; DTM, DBM, FS1052 and ARQ cleared.
  void ResetModeButtons();
  // 1 enables the bar, anything else disables it.
  void Enable(int flag);
  void OnSendData();
  void OnResetModem();
  void OnSendReport();
  // The idle pass: FS1052 follows the modem option, the report button's
  // title follows MMI. The buttons themselves are never disabled.
  void OnUpdateCmdUI();

 private:
  // The first line of the text edit; false (after a warning box, with the
  // text left as it is) when it is longer than limit.
  bool ReadText(int limit, std::string *text);
  fw::DialogBar *bar_;
};
#endif
