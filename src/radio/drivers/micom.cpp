#include "radio/drivers/micom.h"

#include <string>

#include "radio/radio.h"
#include "radio/radio_internal.h"

namespace {

struct MicomLine {
  const char* label;
  int first, last;  // reply bytes shown
};

void PrintMicom(const uint8_t* bytes, int len, const MicomLine& l) {
  if (l.last >= len) return;  // only when every byte shown is there
  std::string text = std::string("MICOM ") + l.label + ": = ";
  for (int i = l.first; i <= l.last; ++i) text += static_cast<char>(bytes[i]);
  text += " ";
  Radio_PrintEvent(text.c_str());
}

}  // namespace

void Micom_Identify(const uint8_t* b, int len) {
  const MicomLine serial{"Serial Number", 8, 14}, radioHw{"Radio HW Ver", 8, 14},
      radioSw{"Radio SW Ver", 8, 14}, chSw{"CH SW Ver", 8, 12}, chHw{"CH HW Ver", 8, 12},
      code{"Radio Code", 8, 17}, card{"Radio Card", 4, 11};
  if (len < 4) return;
  if (b[1] == 0x2A && b[2] == 0x81 && b[3] == 0x1E) {
    PrintMicom(b, len, card);
    return;
  }
  if (len < 8 || b[2] != 0x81 || b[3] != 0x20 || b[4] != 0 || b[5] != 0) return;
  if (b[1] == 0x15 && b[6] == 0x0C && b[7] == 0x10) PrintMicom(b, len, serial);
  else if (b[1] == 0x0D && b[6] == 0x2C && b[7] == 0x08) PrintMicom(b, len, radioHw);
  else if (b[1] == 0x0D && b[6] == 0x00 && b[7] == 0x08) PrintMicom(b, len, radioSw);
  else if (b[1] == 0x0D && b[6] == 0x34 && b[7] == 0x08) PrintMicom(b, len, chSw);
  else if (b[1] == 0x0D && b[6] == 0x3C && b[7] == 0x08) PrintMicom(b, len, chHw);
  else if (b[1] == 0x15 && b[6] == 0x1C && b[7] == 0x10) PrintMicom(b, len, code);
  else if (b[1] == 0xCD && b[6] == 0x00 && b[7] == 0xC8 && KenwoodModelId == 0) {
    // The combined frame: all six lines once per set-up, and only when the
    // frame carries every byte they show.
    if (len <= 72) return;
    PrintMicom(b, len, {"CH SW Ver", 60, 64});
    PrintMicom(b, len, {"CH HW Ver", 68, 72});
    PrintMicom(b, len, {"Radio SW Ver", 8, 14});
    PrintMicom(b, len, {"Radio HW Ver", 52, 58});
    PrintMicom(b, len, {"Radio Code", 36, 45});
    PrintMicom(b, len, {"Serial Number", 20, 26});
    KenwoodModelId = 1;
  }
}

constexpr FamilyOps kMicomOps = MakeFamilyOps(
    "MICOM", {{RadioOp::Identify, [](const OpCall& c) { Micom_Identify(c.reply, c.replyLength); }}});
