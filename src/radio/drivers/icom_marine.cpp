/*
 * Turns radio operations into ASCII sentences and queues them. Each marine builder prepares a
 * short command text; Send wraps it with the head, id digit and line ending, adds a checksum where
 * flagged, and copies the result into the caller's slot. The SEA235 path assembles its sentence in
 * a local buffer and shares only the checksum helper and the queue. Frequencies too large for
 * their field are traced and dropped, while volume is clamped and unlisted modes fall back to LSB.
 * No state is kept here: the id digit is looked up at each send, so the addressed radio type must
 * be set before a builder runs.
 */
#include "radio/drivers/icom_marine.h"

#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace {

constexpr char kHead[] = "$PICOA,90,0";

// "*hh": the XOR of every character between "$" and "*", so that the value
// is right for every id digit.
int PutChecksum(char* text, int n) {
  // Starts after "$" and covers n - 1 characters, so the "*" written next stays out of the sum.
  const uint8_t x = DriverFrame_XorChecksum(reinterpret_cast<const uint8_t*>(text) + 1, static_cast<size_t>(n - 1));
  text[n++] = '*';
  DriverFrame_PutHex(reinterpret_cast<uint8_t*>(text) + n, x, 2);
  // n already counts the "*", so the result is three more than the length passed in; no terminator
  // is written.
  return n + 2;
}

// Head, id digit, "," and the command; the checksum where the command
// carries one; CR LF. Built in the slot and queued.
void Send(uint8_t* slot, const char* command, bool checksum = false) {
  if (!slot) return;
  char text[64];
  // The head, digit and comma take 13 characters, so "REMOTE,ON" gives 22, then 25 with its
  // checksum and 27 with CR LF.
  int n = std::snprintf(text, sizeof text, "%s%c,%s", kHead, IcomMarine_IdDigit(), command);
  // snprintf returns the length it wanted, so a cut-off text is caught here too. The limit leaves
  // room for the five bytes still to come: at most 45 reach the slot.
  if (n < 0 || n > 40) return;  // no command of the library comes near
  if (checksum) n = PutChecksum(text, n);
  text[n++] = '\r';
  text[n++] = '\n';
  std::memcpy(slot, text, static_cast<size_t>(n));
  Radio_SendCommand(slot, n);
}

// "ddd.dddddd": MHz with three digits, then 100 kHz down to 1 Hz.
bool FrequencyField(uint32_t hz, char* out) {
  // 1000 MHz would need a fourth digit before the point. Below that, 14250000 Hz becomes
  // "014.250000".
  if (hz >= 1000000000u) return false;
  uint8_t* o = reinterpret_cast<uint8_t*>(out);
  DriverFrame_PutDecimal(o, hz / 1000000u, 3);
  o[3] = '.';
  DriverFrame_PutDecimal(o + 4, hz % 1000000u, 6);
  out[10] = '\0';
  return true;
}

void SendFrequency(uint8_t* slot, const char* name, uint32_t hz) {
  char field[11];
  if (!FrequencyField(hz, field)) {
    Driver_TraceNotSent("Icom marine %s frequency %u Hz does not fit the radio's field", name, hz);
    return;
  }
  // Holds the three-letter name, a comma, the ten-character field and the terminator: 15 bytes.
  char command[16];
  std::snprintf(command, sizeof command, "%s,%s", name, field);
  Send(slot, command);
}

const char* ModeText(int mode) {
  switch (mode) {
    case MODE_USB: return "USB";
    case MODE_CW: return "A1A";
    case MODE_AM: return "H3E";
    case MODE_FSK: return "FSK";
    default: return "LSB";
  }
}

struct LibraryEntry {
  IcomMarineCommand command;
  const char* text;
  bool checksum;
};

constexpr LibraryEntry kLibrary[] = {
    {IcomMarineCommand::AgcOn, "AGC,ON", true},       {IcomMarineCommand::AgcOff, "AGC,OFF", true},
    {IcomMarineCommand::NbOn, "NB,ON", false},        {IcomMarineCommand::NbOff, "NB,OFF", false},
    {IcomMarineCommand::SqlcOn, "SQLC,ON", false},    {IcomMarineCommand::SqlcOff, "SQLC,OFF", true},
    {IcomMarineCommand::TunerOn, "TUNER,ON", false},  {IcomMarineCommand::TunerOff, "TUNER,OFF", false},
    {IcomMarineCommand::TunerTune, "TUNER,TUNE", false}, {IcomMarineCommand::TxPower0, "TXP,0", false},
    {IcomMarineCommand::All, "ALL", false},
};

// "1234567" below 10 MHz, "12345678" from 10 MHz; false from 100 MHz up.
int SeaField(uint32_t hz, char* out) {
  // Zero doubles as the failure result; otherwise the caller advances by the digits written, as no
  // terminator is added.
  if (hz >= 100000000u) return 0;
  const int digits = hz >= 10000000u ? 8 : 7;
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(out), hz, digits);
  return digits;
}

}  // namespace

char IcomMarine_IdDigit() {
  const uint8_t id = Radio_Model(Radio_GetAddressType()).driver.address;
  // An address outside 1..9 would not be a single digit, so it becomes '1'.
  return static_cast<char>('0' + (id >= 1 && id <= 9 ? id : 1));
}

void IcomMarine_RemoteOn(uint8_t* slot) { Send(slot, "REMOTE,ON", true); }
void IcomMarine_RemoteOff(uint8_t* slot) { Send(slot, "REMOTE,OFF", true); }
void IcomMarine_SetFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "RXF", hz); }
void IcomMarine_SetTxFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "TXF", hz); }

void IcomMarine_SetMode(uint8_t* slot, int mode) {
  char command[16];
  std::snprintf(command, sizeof command, "MODE,%s", ModeText(mode));
  Send(slot, command);
}

void IcomMarine_PttOn(uint8_t* slot) { Send(slot, "TRX,TX"); }
void IcomMarine_PttOff(uint8_t* slot) { Send(slot, "TRX,RX"); }
void IcomMarine_Mute(uint8_t* slot) { Send(slot, "SP,OFF"); }
void IcomMarine_Unmute(uint8_t* slot) { Send(slot, "SP,ON"); }

void IcomMarine_SetVolume(uint8_t* slot, int level) {
  // The radio's AF gain runs 0..255; the field holds three digits.
  if (level < 0) level = 0;
  // Out-of-range levels are clamped rather than refused: 300 is sent as "AFG,255".
  if (level > 255) level = 255;
  char command[8] = "AFG,";
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(command) + 4, static_cast<uint32_t>(level), 3);
  command[7] = '\0';
  Send(slot, command);
}

void IcomMarine_SendLibrary(uint8_t* slot, IcomMarineCommand command) {
  // The loop has no break, but each command stands in the table once, so one call queues at most
  // one sentence.
  for (const LibraryEntry& e : kLibrary)
    if (e.command == command) Send(slot, e.text, e.checksum);
}

void SEA235_SetChannel(const ChannelRecord* record) {
  if (!record) return;
  const uint32_t rx = static_cast<uint32_t>(record->rxFrequency);
  const uint32_t tx = static_cast<uint32_t>(record->txFrequency);
  // Unlike a frequency too high for the field, this case leaves no trace.
  if (rx < 1000000u) return;  // below the radio's range: nothing
  char text[64] = "$PSEAS,15,,";
  int n = static_cast<int>(std::strlen(text));
  const int rxDigits = SeaField(rx, text + n);
  // Both frequencies are checked before anything is queued, so a refused one never leaves a
  // partial sentence.
  if (rxDigits == 0) {
    Driver_TraceNotSent("SEA235 receive frequency %u Hz does not fit the radio's field", rx);
    return;
  }
  n += rxDigits;
  text[n++] = ',';
  const int txDigits = SeaField(tx, text + n);
  if (txDigits == 0) {
    Driver_TraceNotSent("SEA235 transmit frequency %u Hz does not fit the radio's field", tx);
    return;
  }
  n += txDigits;
  // Only the receive mode picks the sideband letter; every mode but USB gives L.
  n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ",,R,H,%c",
                     record->rxMode == MODE_USB ? 'U' : 'L');
  // The "*" overwrites snprintf's terminator, so from here n alone marks the end. The longest
  // sentence is 39 bytes with its CR.
  n = PutChecksum(text, n);
  text[n++] = '\r';
  Radio_SendCommand(reinterpret_cast<const uint8_t*>(text), n);
}

// ---- The family tables ----

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }
// A negative value wraps to 2^31 or more, which FrequencyField refuses.
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }

}  // namespace

// The extern declaration in the header gives this constexpr table external linkage; without it the
// name would be local to this file.
constexpr FamilyOps kIcomMarineOps = MakeFamilyOps(
    "Icom marine",
    {
        {RadioOp::RemoteOn, [](const OpCall& c) { IcomMarine_RemoteOn(c.slot); }},
        {RadioOp::RemoteOff, [](const OpCall& c) { IcomMarine_RemoteOff(c.slot); }},
        {RadioOp::SetFrequency, [](const OpCall& c) { IcomMarine_SetFrequency(c.slot, Hz(c)); }},
        {RadioOp::SetTxFrequency, [](const OpCall& c) { IcomMarine_SetTxFrequency(c.slot, Hz(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { IcomMarine_SetMode(c.slot, A0(c)); }},
        {RadioOp::PttOn, [](const OpCall& c) { IcomMarine_PttOn(c.slot); }},
        {RadioOp::PttOff, [](const OpCall& c) { IcomMarine_PttOff(c.slot); }},
        {RadioOp::Mute, [](const OpCall& c) { IcomMarine_Mute(c.slot); }},
        {RadioOp::Unmute, [](const OpCall& c) { IcomMarine_Unmute(c.slot); }},
        {RadioOp::SetVolume, [](const OpCall& c) { IcomMarine_SetVolume(c.slot, A0(c)); }},
    });

constexpr FamilyOps kSea235Ops = MakeFamilyOps(
    "SEA235", {{RadioOp::SetChannel, [](const OpCall& c) { SEA235_SetChannel(c.arg[0].record); }}});
