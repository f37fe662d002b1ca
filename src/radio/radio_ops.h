// The operation vocabulary of the radio driver families and the ops table
// each family fills in. A model row names its family's table; the operation
// scripts of the row name operations from this vocabulary, so a family that
// gets built replaces the "not built" table of its rows and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

struct ChannelRecord;
struct RadioModel;

// Every word a dispatcher or a set-up step asks of a family. The trace name
// of a call is the model's driver prefix, "_" and the word ("FT817_SetMode"),
// unless the script names it otherwise.
#define RADIO_OPERATION_LIST(X)                                                                       \
  X(SetFrequency) X(SetMode) X(SetChannel) X(SetDataChannel) X(SetTxFrequency) X(SetTxMode) X(SetTxChannel)             \
  X(SelectMemory) X(SetChannelFrequency) X(SetModeFilter) X(SetFrequencyMode) X(SetFrequencyAndMode)  \
  X(SetPaFrequency) X(SetFrequencyVfoB) X(SetModeVfoB) X(SetDataMode) X(DataModeOn)                   \
  X(SelectVfo) X(SelectMainSub) X(EqualizeVfos) X(SelectRxVfo) X(SelectTxVfo) X(SplitOn) X(SplitOff)  \
  X(ScanStart) X(ScanStop) X(SendComma0) X(SendComma1)                                                \
  X(PttOn) X(PttOff) X(PttOnTX0) X(PttOnTX1) X(PttOnTX1Copy) X(PttOnVoice) X(PttOffVoice) X(PttOnPa)  \
  X(PttOffPa)                                                                                         \
  X(SetVolume) X(SetGain) X(SendAG0) X(Mute) X(Unmute)                                                \
  X(Init) X(RemoteOn) X(RemoteOff) X(RemoteOffTx) X(RemoteOffRx) X(Close) X(QueryId) X(Load)          \
  X(WriteMemories) X(SendR) X(SendW) X(SendC1O) X(SendJ0) X(SendK) X(SendH) X(SendI) X(SendG)         \
  X(SendG000) X(SendA0) X(SendA1) X(SendM3) X(SendM4) X(SendK3) X(SendN) X(SendP) X(SendQ)            \
  X(SendPWR) X(SendPAP) X(SendBS0) X(SendJ4380) X(SendJ4501) X(SendJ4700) X(SendJ4701)                \
  X(SetBandwidth) X(SendAba0) X(SendAt) X(SendAa) X(SendOp93) X(SendOp93Copy)                        \
  X(TuneAntenna) X(OnChannelStored) X(OnReply) X(Identify) X(OnTimer) X(OnTxPollTimer) X(PollKeyed)   \
  X(PollUnkeyed)

enum class RadioOp : uint8_t {
#define RADIO_OP_ENUM(word) word,
  RADIO_OPERATION_LIST(RADIO_OP_ENUM)
#undef RADIO_OP_ENUM
};

#define RADIO_OP_COUNT(word) +1
constexpr int kRadioOpCount = 0 RADIO_OPERATION_LIST(RADIO_OP_COUNT);
#undef RADIO_OP_COUNT

// "SetFrequency" for RadioOp::SetFrequency.
const char* RadioOp_Word(RadioOp op);

// One argument as a script hands it on: a number (frequency in Hz, mode
// code, level, channel number, model id) or a channel record.
struct OpArg {
  int value = 0;
  const ChannelRecord* record = nullptr;
};

// What a family operation is called with.
struct OpCall {
  const RadioModel* model = nullptr;  // the addressed radio's row (159's for the second radio)
  uint8_t* slot = nullptr;            // a command slot to build in, for slot-building families
  OpArg arg[2] = {};
  const uint8_t* reply = nullptr;     // OnReply, Identify: the whole reply, zero behind it
  int replyLength = 0;
};

using OpFn = void (*)(const OpCall&);

// A family's operations, indexed by RadioOp; an empty entry is an operation
// the family does not have yet.
struct FamilyOps {
  const char* family = nullptr;
  std::array<OpFn, kRadioOpCount> op{};
  // Families whose driver gives the serial settings and the reply
  // terminator at set-up instead of the row (null: the row's).
  const char* (*serialSettings)() = nullptr;
  int (*terminator)() = nullptr;
  // Families that keep driver state (last channel sent, ...): back to how
  // the program starts, for tests and the radio table.
  void (*resetState)() = nullptr;
  // A family that paces bytes of its own ahead of the queue: whether it
  // still holds some (the close waits for them as for the queue).
  bool (*holdsBytes)() = nullptr;
};

struct OpEntry {
  RadioOp op;
  OpFn fn;
};

constexpr FamilyOps MakeFamilyOps(const char* family, std::initializer_list<OpEntry> entries) {
  FamilyOps f;
  f.family = family;
  for (const OpEntry& e : entries) f.op[static_cast<int>(e.op)] = e.fn;
  return f;
}

// A copy of a family's table with some operations replaced (a model group
// that keys or tunes differently within its family).
constexpr FamilyOps WithFamilyOps(FamilyOps base, const char* family, std::initializer_list<OpEntry> entries) {
  base.family = family;
  for (const OpEntry& e : entries) base.op[static_cast<int>(e.op)] = e.fn;
  return base;
}

// The families not built yet: every operation leaves a trace line and
// sends nothing.
inline constexpr FamilyOps kNotBuiltOps = MakeFamilyOps("not built", {});
