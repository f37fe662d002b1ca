/*
 * Turns radio operations into five-byte command frames, driven by one constant Model record per
 * radio. A call from the family table finds its row's Model and last-channel slot through
 * TargetOf, a shared handler picks opcode, mode value and packing from that record, and Send lays
 * out the bytes for Radio_SendCommand. Each radio type has a slot in g_last holding the last
 * channel sent, which SetChannel uses to leave out unchanged settings. Operations named in the
 * model's forget mask clear that slot, so the next channel counts as a first one. Replies come
 * back through OnReply, which releases the command queue and, on two models, inserts a follow-up
 * frame.
 */
#include "radio/drivers/yaesu_cat.h"

#include <cstring>
#include <initializer_list>
#include <optional>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace yaesu_cat {

// A command as the radio's manual writes it, P1 P2 P3 P4 OP; the VR-5000
// receives the opcode first.
struct Frame {
  uint8_t p[4] = {};
  uint8_t op = 0;
};

constexpr Frame Op(uint8_t op) { return {{0, 0, 0, 0}, op}; }
// A command whose single parameter sits in the fourth byte: P4(0x01, 0x0F) goes out as 00 00 00 01
// 0F.
constexpr Frame P4(uint8_t p4, uint8_t op) { return {{0, 0, 0, p4}, op}; }
constexpr Frame Bytes5(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t op) { return {{a, b, c, d}, op}; }

struct Timed {
  Frame frame;
  uint16_t pauseAfter = 0;  // ms
  constexpr Timed() = default;
  // Left implicit so that a bare Frame can stand in a Seq list with no pause, while {frame, 200}
  // asks for 200 ms after it.
  constexpr Timed(Frame f, uint16_t pause = 0) : frame(f), pauseAfter(pause) {}
};

// A fixed group of frames one operation sends (set-up, close-down).
struct Sequence {
  // Room for three steps, which the VX-1700 set-up fills completely; a longer group needs a larger
  // array.
  Timed step[3] = {};
  uint8_t count = 0;
};

// The sequences here are built inside constexpr models, so a fourth step would index past step[]
// during constant evaluation and stop the build rather than overwrite memory.
constexpr Sequence Seq(std::initializer_list<Timed> steps) {
  Sequence s;
  for (const Timed& t : steps) s.step[s.count++] = t;
  return s;
}

struct ModeEntry {
  int8_t code;
  uint8_t value;
};

// A mode table: the listed codes, and the radio's value for every other one.
struct ModeTable {
  const ModeEntry* entries = nullptr;
  uint8_t count = 0;
  uint8_t other = 0;
};

// Takes the array by reference so that its length is deduced and cannot disagree with the entries.
// The table keeps a pointer, not a copy, so the array must outlive it, as the namespace-scope
// constants below do.
template <size_t N>
constexpr ModeTable Modes(const ModeEntry (&e)[N], uint8_t other) {
  return {e, static_cast<uint8_t>(N), other};
}

enum class ModeAt : uint8_t {
  P1,      // opcode 07 models
  P4,      // the others
  Vr5000,  // 07 m 21 00 00, opcode first
};

// What SetChannel does with a whole record.
enum class ChannelForm : uint8_t {
  None,
  FrequencyOnly,
  FrequencyThenChangedMode,  // frequency; the mode when it differs from the last channel's
  FrequencyThenMode,         // both, always
  EachWhenChanged,           // each when it differs (both when no channel was sent)
  Ft600,                     // VFO A receive, VFO B transmit, then the changed mode
  Paused,                    // frequency, 200 ms, mode, 200 ms more after an earlier channel
};

// The data-channel form of the copy.
enum class DataForm : uint8_t {
  None,
  Digital,  // frequency, 200 ms, the digital mode 14, 200 ms
  Ft920,    // frequency 2125 Hz low, LSB-D or (for a USB channel) USB-D
};

// Which operations forget the last channel.
enum : uint8_t { kForgetInit = 1, kForgetKeying = 2, kForgetControl = 4, kForgetLibrary = 8 };
constexpr uint8_t kForgetAll = kForgetInit | kForgetKeying | kForgetControl | kForgetLibrary;

// The defaults mean "the radio does not have this": a zero opcode, packer None, ptt false or an
// empty sequence makes the matching handler send nothing. A row therefore names just what its
// radio supports, and a record left at its defaults is valid.
struct Model {
  YaesuPacker packer = YaesuPacker::None;
  uint8_t freqOp = 0, vfoBFreqOp = 0;
  ModeAt modeAt = ModeAt::P4;
  uint8_t modeOp = 0;
  // An unset vfoBModes (null entries) turns the VFO B mode operation off even when vfoBFreqOp is
  // set, as on the FT-600.
  ModeTable modes = {}, vfoBModes = {};
  bool ptt = false;
  Frame pttOn = {}, pttOff = {};
  Sequence init = {}, remoteOn = {}, remoteOff = {}, close = {}, txFrequency = {};
  uint8_t scanOp = 0;
  bool followUp = false;  // every reply is followed by P4 = 00, OP 0B (FT-767, FT-980)
  ChannelForm channel = ChannelForm::None;
  DataForm data = DataForm::None;
  bool memories = false;        // VX-1700: memory select and store-all
  bool storeDigital = false;    // the store-all sends the digital mode
  // A mask of the kForget bits. A model that sets it replaces this default, so kForgetInit has to
  // be named again if it is still wanted.
  uint8_t forget = kForgetInit;
  // The position in the array is the index YaesuCat_SendLibrary takes, so inserting or reordering
  // entries renumbers the commands for callers.
  const Frame* library = nullptr;
  uint8_t librarySize = 0;
};

// ---- Mode tables ----

constexpr ModeEntry kFt817Modes[] = {{1, 0x01}, {2, 0x02}, {3, 0x08}, {5, 0x04}, {8, 0x03}, {14, 0x0A}, {16, 0x0C}};
constexpr ModeEntry kFt847Modes[] = {{1, 0x01}, {2, 0x02}, {3, 0x08}, {5, 0x04},
                                     {8, 0x03}, {11, 0x82}, {12, 0x83}, {17, 0x88}};
constexpr ModeEntry kFt650Modes[] = {{1, 0x01}, {2, 0x02}, {3, 0x08}, {5, 0x04}, {11, 0x82}, {17, 0x88}};
constexpr ModeEntry kFt980Modes[] = {{1, 0x11}, {2, 0x13}, {3, 0x17}, {5, 0x14},
                                     {6, 0x16}, {11, 0x12}, {13, 0x15}, {18, 0x17}};
constexpr ModeEntry kFt767Modes[] = {{1, 0x11}, {2, 0x12}, {3, 0x14}, {5, 0x13}, {8, 0x12}, {16, 0x15}, {18, 0x14}};
constexpr ModeEntry kFt920Modes[] = {{1, 0x01}, {2, 0x03}, {3, 0x06}, {5, 0x04},
                                     {8, 0x02}, {17, 0x07}, {21, 0x08}, {22, 0x0A}};
// Where a code is in both FT-920 tables, the VFO B value is the main one with the top bit set:
// code 2 is 0x03 there and 0x83 here. Code 0 has to be listed, because the fallback of 0x00 would
// go out without that bit.
constexpr ModeEntry kFt920VfoBModes[] = {{0, 0x80}, {1, 0x81},  {2, 0x83},  {3, 0x86},  {5, 0x84},
                                         {8, 0x82}, {16, 0x88}, {17, 0x87}, {21, 0x88}, {22, 0x8A}};
// Code 1 is absent because the fallback for this table is 0x01 rather than 0x00; code 0 is listed
// for the same reason.
constexpr ModeEntry kFt1000MpModes[] = {{0, 0x00}, {2, 0x02}, {3, 0x06}, {5, 0x04}, {8, 0x03}, {16, 0x0B}, {18, 0x07}};
// Again the main values plus 0x80. Code 1 needs its own entry here, since the fallback 0x01 lacks
// the top bit.
constexpr ModeEntry kFt1000MpVfoBModes[] = {{0, 0x80}, {1, 0x81}, {2, 0x82},  {3, 0x86},
                                            {5, 0x84}, {8, 0x83}, {16, 0x8B}, {18, 0x87}};
constexpr ModeEntry kFt990Modes[] = {{1, 0x01}, {2, 0x02}, {3, 0x06}, {5, 0x04}, {8, 0x03}, {16, 0x0B}, {18, 0x07}};
constexpr ModeEntry kFt890Modes[] = {{1, 0x01}, {2, 0x02}, {3, 0x06}, {5, 0x04}, {11, 0x03}, {13, 0x05}};
constexpr ModeEntry kFt600Modes[] = {{1, 0x01}, {2, 0x02}, {5, 0x04}, {11, 0x03}, {19, 0x09}, {20, 0x08}};
constexpr ModeEntry kFt757Modes[] = {{1, 0x01}};
constexpr ModeEntry kFrg100Modes[] = {{1, 0x01}, {2, 0x03}, {3, 0x06}, {4, 0x07}, {5, 0x04}};
constexpr ModeEntry kFrg8800Modes[] = {{1, 0x02}, {2, 0x0B}, {3, 0x0C}, {5, 0x00}, {11, 0x03}, {13, 0x08}, {18, 0x04}};
// CW (2) has a frame of its own on the VR-5000.
constexpr ModeEntry kVr5000Modes[] = {{1, 0x01}, {3, 0x88}, {5, 0x04}, {11, 0x03}, {13, 0x84}, {18, 0x48}};

// ---- Command libraries (the fixed commands no dispatcher reaches) ----

constexpr Frame kVx1700Library[] = {Op(0x0F), Op(0x03), Op(0x85), Op(0x02), Op(0x82)};
constexpr Frame kFt817Library[] = {Op(0x85), Op(0x02), Op(0x82)};
constexpr Frame kFt847Library[] = {Op(0x4E), Op(0x8E)};
constexpr Frame kFt767Library[] = {P4(0x40, 0x0A), P4(0x30, 0x0A)};
constexpr Frame kFt980Library[] = {P4(0x40, 0x0A), P4(0x30, 0x0A), P4(0x0F, 0x05), P4(0xFE, 0x04)};
constexpr Frame kFt920Library[] = {P4(0x01, 0x09), P4(0xFF, 0x09), Op(0x81), P4(0x01, 0x81), Op(0x82)};
constexpr Frame kFt1000MpLibrary[] = {
    P4(0x01, 0x09), P4(0x81, 0x09), P4(0xFF, 0x09), P4(0x01, 0x01), Op(0x01),       Op(0x81),       P4(0x01, 0x81),
    Op(0x82),       Op(0x05),       P4(0x02, 0x05), Op(0x85),       P4(0x00, 0x8C), P4(0x01, 0x8C), P4(0x80, 0x8C),
    P4(0x81, 0x8C), P4(0x84, 0x8C), Op(0x04),       P4(0x01, 0x04), P4(0x01, 0x02), P4(0x01, 0x03)};
constexpr Frame kFt990Library[] = {Op(0x09),       P4(0x80, 0x09), P4(0xFF, 0x09), Op(0x81),      P4(0x01, 0x81),
                                   Op(0x82),       P4(0x01, 0x05), Op(0x8C),       P4(0x01, 0x8C)};
constexpr Frame kFt890Library[] = {P4(0x01, 0x09), P4(0xFF, 0x09), P4(0x01, 0x01), Op(0x01),
                                   Op(0x81),       P4(0x01, 0x81), Op(0x82)};
constexpr Frame kFt757Library[] = {Op(0x05), Op(0x01)};

// Works on a copy of the model and sets pointer and size together from the same array, so the two
// cannot drift apart. The count is narrowed to eight bits, which limits a library to 255 frames.
template <size_t N>
constexpr Model WithLibrary(Model m, const Frame (&lib)[N]) {
  m.library = lib;
  m.librarySize = static_cast<uint8_t>(N);
  return m;
}

}  // namespace yaesu_cat

// ---- The models ----

using namespace yaesu_cat;

// PTT of the opcode-07 models and of the opcode-0F ones.
constexpr Frame kPtt08 = Op(0x08), kPtt88 = Op(0x88);
constexpr Frame kPtt0FOn = P4(0x01, 0x0F), kPtt0FOff = P4(0x00, 0x0F);
// USB on the opcode-07 models: sent before the CAT-off command at close.
constexpr Frame kUsbMode07 = Bytes5(0x01, 0x00, 0x00, 0x00, 0x07);

// The header's extern declaration gives this and the other records external linkage; a constexpr
// variable without one would be private to this file and the model rows could not refer to it.
constexpr Model kYaesuFt650 = {.packer = YaesuPacker::A, .freqOp = 0x01, .modeAt = ModeAt::P1, .modeOp = 0x07,
                          .modes = Modes(kFt650Modes, 0x00), .ptt = true, .pttOn = kPtt08, .pttOff = kPtt88,
                          .init = Seq({Op(0x00)}), .close = Seq({Op(0x80)}),
                          .channel = ChannelForm::FrequencyThenChangedMode, .forget = kForgetAll};

// Channels send the frequency alone, so the mode table serves just the separate SetMode operation.
constexpr Model kYaesuFt757Gx = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x0A, .modeOp = 0x0C, .modes = Modes(kFt757Modes, 0x00),
     .init = Seq({Op(0x04)}), .close = Seq({Op(0x04)}), .channel = ChannelForm::FrequencyOnly},
    kFt757Library);

// The mask here is kForgetLibrary alone, so Init and the remote on and off frames keep the last
// channel and the next one may go out without its mode. ptt stays false, so keying sends nothing.
constexpr Model kYaesuFt767 = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x08, .modeOp = 0x0A, .modes = Modes(kFt767Modes, 0x10),
     .remoteOn = Seq({Op(0x00)}), .remoteOff = Seq({P4(0x01, 0x00)}), .followUp = true,
     .channel = ChannelForm::FrequencyThenChangedMode, .forget = kForgetLibrary},
    kFt767Library);

// The VFO B opcode carries the transmit frequency of each channel, as the Ft600 channel form sends
// both frequencies.
constexpr Model kYaesuFt600 = {.packer = YaesuPacker::B, .freqOp = 0x0A, .vfoBFreqOp = 0x8A, .modeOp = 0x0C,
                          .modes = Modes(kFt600Modes, 0x00), .ptt = true, .pttOn = kPtt0FOn, .pttOff = kPtt0FOff,
                          .channel = ChannelForm::Ft600};

constexpr Model kYaesuFt817 = WithLibrary(
    {.packer = YaesuPacker::A, .freqOp = 0x01, .modeAt = ModeAt::P1, .modeOp = 0x07,
     .modes = Modes(kFt817Modes, 0x00), .ptt = true, .pttOn = kPtt08, .pttOff = kPtt88, .init = Seq({Op(0x00)}),
     .remoteOff = Seq({kUsbMode07, Op(0x80)}), .channel = ChannelForm::Paused, .data = DataForm::Digital,
     .forget = kForgetAll},
    kFt817Library);

constexpr Model kYaesuFt847 = WithLibrary(
    {.packer = YaesuPacker::A, .freqOp = 0x01, .modeAt = ModeAt::P1, .modeOp = 0x07,
     .modes = Modes(kFt847Modes, 0x00), .ptt = true, .pttOn = kPtt08, .pttOff = kPtt88, .init = Seq({Op(0x00)}),
     .remoteOff = Seq({Op(0x80)}), .channel = ChannelForm::FrequencyThenChangedMode, .forget = kForgetAll},
    kFt847Library);

// For models whose last channel survives keying: after a transmission, a FrequencyThenChangedMode
// model given a channel in the same mode sends the frequency alone.
constexpr uint8_t kForgetButKeying = kForgetInit | kForgetControl | kForgetLibrary;

constexpr Model kYaesuFt890 = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x0A, .modeOp = 0x0C, .modes = Modes(kFt890Modes, 0x00), .ptt = true,
     .pttOn = kPtt0FOn, .pttOff = kPtt0FOff, .channel = ChannelForm::FrequencyThenMode, .forget = kForgetButKeying},
    kFt890Library);

constexpr Model kYaesuFt920 = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x0A, .vfoBFreqOp = 0x8A, .modeOp = 0x0C, .modes = Modes(kFt920Modes, 0x00),
     .vfoBModes = Modes(kFt920VfoBModes, 0x00), .ptt = true, .pttOn = kPtt0FOn, .pttOff = kPtt0FOff,
     .scanOp = 0x01, .channel = ChannelForm::FrequencyThenChangedMode, .data = DataForm::Ft920,
     .forget = kForgetButKeying},
    kFt920Library);

constexpr Model kYaesuFt980 = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x08, .modeOp = 0x0A, .modes = Modes(kFt980Modes, 0x10),
     .remoteOn = Seq({Op(0x00)}), .remoteOff = Seq({Op(0x00)}), .followUp = true,
     .channel = ChannelForm::FrequencyThenChangedMode},
    kFt980Library);

// txFrequency is a fixed frame, 00 00 00 00 85: the SetTxFrequency operation sends it as it stands
// and packs no frequency into it.
constexpr Model kYaesuFt990 = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x0A, .modeOp = 0x0C, .modes = Modes(kFt990Modes, 0x00), .ptt = true,
     .pttOn = kPtt0FOn, .pttOff = kPtt0FOff, .init = Seq({Op(0x05)}), .txFrequency = Seq({Op(0x85)}),
     .scanOp = 0x01, .channel = ChannelForm::FrequencyThenChangedMode, .forget = kForgetButKeying},
    kFt990Library);

constexpr Model kYaesuFt1000Mp = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x0A, .vfoBFreqOp = 0x8A, .modeOp = 0x0C,
     .modes = Modes(kFt1000MpModes, 0x01), .vfoBModes = Modes(kFt1000MpVfoBModes, 0x01), .ptt = true,
     .pttOn = kPtt0FOn, .pttOff = kPtt0FOff, .channel = ChannelForm::FrequencyThenChangedMode,
     .forget = kForgetButKeying},
    kFt1000MpLibrary);

// Served on VFO B only.
constexpr Model kYaesuFt1000MpQss = WithLibrary(
    {.packer = YaesuPacker::B, .freqOp = 0x8A, .vfoBFreqOp = 0x8A, .modeOp = 0x0C,
     .modes = Modes(kFt1000MpVfoBModes, 0x01), .vfoBModes = Modes(kFt1000MpVfoBModes, 0x01), .ptt = true,
     .pttOn = kPtt0FOn, .pttOff = kPtt0FOff, .remoteOff = Seq({Op(0x05)}), .close = Seq({Op(0x01)}),
     .scanOp = 0x83, .channel = ChannelForm::FrequencyThenChangedMode, .forget = kForgetButKeying},
    kFt1000MpLibrary);

// With EachWhenChanged, a channel equal to the last one in receive frequency and mode sends
// nothing at all. Init clears the record, after which both go out again.
constexpr Model kYaesuFrg100 = {.packer = YaesuPacker::B, .freqOp = 0x0A, .modeOp = 0x0C,
                           .modes = Modes(kFrg100Modes, 0x00), .channel = ChannelForm::EachWhenChanged};

constexpr Model kYaesuFrg8800 = {.packer = YaesuPacker::B, .freqOp = 0x0A, .modeOp = 0x0C,
                            .modes = Modes(kFrg8800Modes, 0x01), .remoteOn = Seq({Op(0x00)}),
                            .remoteOff = Seq({P4(0x80, 0x00)}), .channel = ChannelForm::EachWhenChanged};

constexpr Model kYaesuVr5000 = {.packer = YaesuPacker::C, .freqOp = 0x01, .modeAt = ModeAt::Vr5000, .modeOp = 0x07,
                           .modes = Modes(kVr5000Modes, 0x00), .remoteOn = Seq({Op(0x00)}),
                           .remoteOff = Seq({Op(0x80)}), .channel = ChannelForm::EachWhenChanged};

// NONE: only its reply hook is reached, which acknowledges.
constexpr Model kYaesuNone = {};

// The set-up frames run in this order with 200 ms after each of the first two. The mode table is
// the FT-817's, which also supplies the value for the digital mode used by data channels.
constexpr Model kYaesuVx1700 = WithLibrary(
    {.packer = YaesuPacker::A, .freqOp = 0x01, .modeAt = ModeAt::P1, .modeOp = 0x07,
     .modes = Modes(kFt817Modes, 0x00), .ptt = true, .pttOn = kPtt08, .pttOff = kPtt88,
     .init = Seq({{Bytes5(0xFF, 0xFF, 0xFF, 0xFF, 0xFF), 200}, {P4(0x00, 0x0F), 200}, Op(0x03)}),
     .remoteOff = Seq({kUsbMode07, Op(0x80)}), .channel = ChannelForm::Paused, .data = DataForm::Digital,
     .memories = true, .forget = kForgetAll},
    kVx1700Library);

// Differs from the VX-1700 in the store-all alone, which writes the digital mode into each memory
// instead of the channel's own mode.
constexpr Model kYaesuVx1700J2B = [] {
  Model m = kYaesuVx1700;
  m.storeDigital = true;
  return m;
}();

namespace {

// ---- Driver state: the last channel record each model sent ----

struct LastChannel {
  bool sent = false;
  int32_t rxFrequency = 0;
  int32_t rxMode = 0;
};

// Indexed by radio type rather than by Model, so two types that share a record do not see each
// other's last channel.
LastChannel g_last[RADIO_TYPE_MAX + 1];

void ResetState() {
  for (LastChannel& l : g_last) l = {};
}

// What one call works on: the row, its record and its state.
struct Target {
  int type;
  const char* name;
  const Model& m;
  // A reference into g_last, which is why functions taking a const Target can still change the
  // state.
  LastChannel& last;
};

// Clears the slot when the model's mask holds the bit for the kind of operation under way. With
// sent back to false, the next SetChannel treats mode and frequency as changed.
void Forget(const Target& t, uint8_t when) {
  if (t.m.forget & when) t.last = {};
}

void Remember(const Target& t, const ChannelRecord& r) { t.last = {true, r.rxFrequency, r.rxMode}; }

// Puts the frame in wire order. Op(0x80) leaves as 00 00 00 00 80 on most models, but as 80 00 00
// 00 00 on the VR-5000, which reads the opcode first.
void Send(const Model& m, const Frame& f) {
  uint8_t wire[5];
  if (m.modeAt == ModeAt::Vr5000) {
    wire[0] = f.op;
    std::memcpy(wire + 1, f.p, 4);
  } else {
    std::memcpy(wire, f.p, 4);
    wire[4] = f.op;
  }
  Radio_SendCommand(wire, 5);
}

void Run(const Model& m, const Sequence& s) {
  for (int i = 0; i < s.count; ++i) {
    Send(m, s.step[i].frame);
    Radio_Pause(s.step[i].pauseAfter);
  }
}

// A value the radio's field cannot hold is not sent; with command tracing
// on the console says so.
void TraceRefused(const Target& t, const char* what, long long value, const char* unit = "") {
  if (Db_IsTraceCommands())
    Display_Print("[%s][%s][%s %s %lld%s does not fit the radio's field: not sent]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), t.name, what, value, unit);
}

// Looks the code up as given, then once more as the plain sideband if it was a data mode, and
// falls back to the table's other value. Two passes are enough because a sideband code is not
// mapped any further.
uint8_t Lookup(const ModeTable& table, int code) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < table.count; ++i)
      if (table.entries[i].code == code) return table.entries[i].value;
    // A data mode the table does not list goes out as its sideband.
    if (code == MODE_LSB_D) code = MODE_LSB;
    else if (code == MODE_USB_D) code = MODE_USB;
    else break;
  }
  return table.other;
}

// Common path for both VFOs; op selects which one. A model without the opcode or a packer is
// skipped silently, whereas a frequency that does not fit is reported through the trace and not
// sent.
void SendFrequency(const Target& t, uint8_t op, int hz) {
  if (t.m.packer == YaesuPacker::None || op == 0) return;
  Frame f;
  f.op = op;
  // The sign is tested before the cast, which would turn a negative value into a huge unsigned
  // one. Negative input can come from the FT-920 data offset.
  if (hz < 0 || !YaesuCat_Pack(t.m.packer, static_cast<uint32_t>(hz), f.p)) {
    TraceRefused(t, "frequency", hz, " Hz");
    return;
  }
  Send(t.m, f);
}

// Places the table's value where the model expects it. Mode 1 on the FT-817 becomes 01 00 00 00
// 07, and on the FT-890 00 00 00 01 0C.
void SendMode(const Target& t, const ModeTable& table, int code) {
  if (t.m.modeOp == 0) return;
  const uint8_t value = Lookup(table, code);
  Frame f;
  f.op = t.m.modeOp;
  switch (t.m.modeAt) {
    case ModeAt::P1: f.p[0] = value; break;
    case ModeAt::P4: f.p[3] = value; break;
    case ModeAt::Vr5000:
      // CW carries 0x21 in the first parameter with no mode value, giving 07 21 00 00 00; AM-style
      // entries such as 0x04 give 07 04 21 00 00. The table lookup above is unused for CW.
      if (code == MODE_CW) {
        f.p[0] = 0x21;
      } else {
        f.p[0] = value;
        f.p[1] = 0x21;
      }
      break;
  }
  Send(t.m, f);
}

void SetFrequency(const Target& t, int hz) { SendFrequency(t, t.m.freqOp, hz); }
void SetMode(const Target& t, int code) { SendMode(t, t.m.modes, code); }

// Sends a channel in the model's form, then stores it for the next comparison. On the FT-847 a
// first channel sends frequency and mode, and a second in the same mode sends the frequency alone;
// keying in between clears the record, so the mode goes out again. A null record changes nothing.
void SetChannel(const Target& t, const ChannelRecord* r) {
  if (!r) return;
  // Read before anything is sent, since Remember at the end overwrites the slot with the new
  // record.
  const bool before = t.last.sent;
  const bool modeDue = !before || t.last.rxMode != r->rxMode;
  switch (t.m.channel) {
    case ChannelForm::None: return;
    case ChannelForm::FrequencyOnly: SetFrequency(t, r->rxFrequency); break;
    case ChannelForm::FrequencyThenChangedMode:
      SetFrequency(t, r->rxFrequency);
      if (modeDue) SetMode(t, r->rxMode);
      break;
    case ChannelForm::FrequencyThenMode:
      SetFrequency(t, r->rxFrequency);
      SetMode(t, r->rxMode);
      break;
    case ChannelForm::EachWhenChanged:
      if (!before || t.last.rxFrequency != r->rxFrequency) SetFrequency(t, r->rxFrequency);
      if (modeDue) SetMode(t, r->rxMode);
      break;
    case ChannelForm::Ft600:
      SetFrequency(t, r->rxFrequency);
      SendFrequency(t, t.m.vfoBFreqOp, r->txFrequency);
      if (modeDue) SetMode(t, r->rxMode);
      break;
    // The mode is sent unconditionally here, so on these models the remembered channel decides
    // nothing but the last pause.
    case ChannelForm::Paused:
      SetFrequency(t, r->rxFrequency);
      Radio_Pause(200);
      SetMode(t, r->rxMode);
      if (before) Radio_Pause(200);
      break;
  }
  Remember(t, *r);
}

void SetDataChannel(const Target& t, const ChannelRecord* r) {
  if (!r) return;
  switch (t.m.data) {
    case DataForm::None: return;
    case DataForm::Digital:
      SetFrequency(t, r->rxFrequency);
      Radio_Pause(200);
      SetMode(t, MODE_DIG);
      Radio_Pause(200);
      break;
    case DataForm::Ft920:
      // The 1 Hz digit is lost in packing: 14100000 Hz becomes 14097875 and goes out as 14.09787
      // MHz. A receive frequency below 2125 Hz turns negative and SendFrequency refuses it.
      SetFrequency(t, r->rxFrequency - 2125);
      SetMode(t, r->rxMode == MODE_USB ? MODE_USB_D : MODE_LSB_D);
      break;
  }
  Remember(t, *r);
}

void SelectMemory(const Target& t, int channel) {
  if (!t.m.memories) return;
  // The channel number travels in one byte, so without this test 256 would be sent as 0. A refused
  // number returns before Forget and leaves the last channel as it was.
  if (channel < 0 || channel > 0xFF) {
    TraceRefused(t, "memory channel", channel);
    return;
  }
  Forget(t, kForgetLibrary);
  Send(t.m, P4(static_cast<uint8_t>(channel), 0x02));
}

// Every channel in use goes into the radio's memory of the same number.
void StoreAllChannels(const Target& t) {
  if (!t.m.memories) return;
  Forget(t, kForgetLibrary);
  // The store frame carries just the memory number, so frequency and mode have to be set before
  // it, with their pauses. Channel 5 ends with 00 00 00 05 03. Unused numbers are skipped, leaving
  // those memories as they are, and the last channel is not updated by the loop.
  for (int n = 1; n <= 100; ++n) {
    if (!Db_ChannelInUse(n)) continue;
    const ChannelRecord* r = Db_GetChannel(n);
    SetFrequency(t, r->rxFrequency);
    Radio_Pause(200);
    SetMode(t, t.m.storeDigital ? MODE_DIG : r->rxMode);
    Radio_Pause(100);
    Send(t.m, P4(static_cast<uint8_t>(n), 0x03));
  }
}

void Ptt(const Target& t, bool on) {
  if (!t.m.ptt) return;
  Forget(t, kForgetKeying);
  Send(t.m, on ? t.m.pttOn : t.m.pttOff);
}

// Shared by the remote on, remote off, close and transmit-frequency operations. The last channel
// is forgotten even if the model's sequence is empty.
void Control(const Target& t, const Sequence& s) {
  Forget(t, kForgetControl);
  Run(t.m, s);
}

// Start and stop use the same opcode and differ in the fourth byte: the FT-990 gets 00 00 00 01 01
// to start and 00 00 00 00 01 to stop.
void Scan(const Target& t, bool start) {
  if (t.m.scanOp == 0) return;
  Forget(t, kForgetControl);
  Send(t.m, P4(start ? 0x01 : 0x00, t.m.scanOp));
}

// The FT-767 and FT-980 act on a command only after the 0B that follows its
// echo, so every reply puts a 0B next in line. The reply to that 0B only
// releases it: following it up as well would never end.
constexpr uint8_t kFollowUp[5] = {0x00, 0x00, 0x00, 0x00, 0x0B};

void OnReply(const Target* t) {
  if (!t || !t->m.followUp) {
    Radio_CommandAcknowledged();
    return;
  }
  // Tested before anything is queued, because this is what ends the exchange: command, echo, 0B,
  // its reply, then the next command.
  if (Radio_CommandInFlightIs(kFollowUp, 5)) {
    Radio_CommandAcknowledged();
    return;
  }
  // Nothing in flight (a late echo): the 0B goes out at once and waits for
  // its own reply.
  if (Radio_CatQueue().Waiting() == 0) {
    Radio_SendCommand(kFollowUp, 5);
    return;
  }
  // The 0B must be queued ahead before the acknowledgement releases the command in flight; the
  // other way round, the next waiting command could go out first.
  Radio_SendCommandAhead(kFollowUp, 5);
  Radio_CommandAcknowledged();
}

// The family is checked before the cast because driver.family is an untyped pointer and rows of
// other families point it at records of their own type.
const Model* RecordOf(const RadioModel& row) {
  return row.family == FAMILY_YAESU_CAT ? static_cast<const Model*>(row.driver.family) : nullptr;
}

// Gathers what a handler needs, or nothing for a null row, another family or a row without a
// record; handlers then do nothing. The row's type must lie within 0 to RADIO_TYPE_MAX, as it
// indexes g_last.
std::optional<Target> TargetOf(const RadioModel* row) {
  const Model* m = row ? RecordOf(*row) : nullptr;
  if (!m) return std::nullopt;
  return Target{row->type, row->prefix ? row->prefix : row->keyword, *m, g_last[row->type]};
}

// The configured model when it belongs to the copy (shares its driver
// prefix), else the copy's own model.
Target CopyTarget(int own) {
  // own has to name a row of this family that has a driver prefix, since the result is
  // dereferenced without a fallback. The configured row must also have a Model, because a matching
  // prefix alone does not show that it belongs to this family.
  const RadioModel& mine = Radio_Model(own);
  const RadioModel& configured = Radio_Model(Db_GetRadioType());
  const bool sameCopy = configured.prefix && std::strcmp(configured.prefix, mine.prefix) == 0 && RecordOf(configured);
  return *TargetOf(sameCopy ? &configured : &mine);
}

// ---- The family table ----

template <void (*F)(const Target&, int)>
void WithInt(const OpCall& c) {
  // The handler is a template argument, so each operation gets a plain function with the signature
  // the table stores, and F runs just when the row resolves to a Target.
  if (auto t = TargetOf(c.model)) F(*t, c.arg[0].value);
}

template <void (*F)(const Target&, const ChannelRecord*)>
void WithRecord(const OpCall& c) {
  if (auto t = TargetOf(c.model)) F(*t, c.arg[0].record);
}

void VfoBFrequency(const Target& t, int hz) { SendFrequency(t, t.m.vfoBFreqOp, hz); }
void VfoBMode(const Target& t, int code) {
  // Without this test an empty table would still yield its fallback value and a mode frame would
  // go out.
  if (t.m.vfoBModes.entries) SendMode(t, t.m.vfoBModes, code);
}

// The member pointer chooses which of the model's sequences to run. Init has its own handler
// because it clears the last channel under kForgetInit, not kForgetControl.
template <Sequence Model::*S>
void Sequenced(const OpCall& c) {
  if (auto t = TargetOf(c.model)) Control(*t, t->m.*S);
}

}  // namespace

// For 145 MHz, tens is 14500000: A gives 14 50 00 00, B gives 00 00 50 0E and C gives 0E 50 00 00,
// where 0E is 14 in binary. Range checks come before the writes, so a refused frequency leaves out
// unchanged.
bool YaesuCat_Pack(YaesuPacker packer, uint32_t hz, uint8_t out[4]) {
  const uint32_t tens = hz / 10;  // the 1 Hz digit is dropped
  switch (packer) {
    case YaesuPacker::None: return false;
    case YaesuPacker::A:
      // The 100 MHz digit is a nibble of its own: up to 999.99999 MHz.
      if (!DriverFrame_FitsDigits(tens, 8)) return false;
      DriverFrame_PutBcdMsbFirst(out, tens, 4);
      return true;
    case YaesuPacker::B:
      // The 10 MHz count has a whole binary byte, so B and C reach 2559.99999 MHz, well beyond the
      // 999.99999 MHz of A.
      if (hz / 10000000u > 0xFF) return false;
      DriverFrame_PutBcdLsbFirst(out, tens, 3);
      out[3] = static_cast<uint8_t>(hz / 10000000u);
      return true;
    case YaesuPacker::C:
      if (hz / 10000000u > 0xFF) return false;
      out[0] = static_cast<uint8_t>(hz / 10000000u);
      // The remainder removes the 10 MHz digits already held by the first byte, leaving six digits
      // for three BCD pairs.
      DriverFrame_PutBcdMsbFirst(out + 1, tens % 1000000u, 3);
      return true;
  }
  return false;
}

void FT817_SetChannel(const ChannelRecord* record) { SetChannel(CopyTarget(RADIO_FT817), record); }
void VX1700_SetChannel(const ChannelRecord* record) { SetChannel(CopyTarget(RADIO_VX1700), record); }

int YaesuCat_LibrarySize(int radioType) {
  auto t = TargetOf(&Radio_Model(radioType));
  return t ? t->m.librarySize : 0;
}

// Works on the given type, not the configured one. The index is checked before Forget, so a bad
// one returns false without touching the last channel.
bool YaesuCat_SendLibrary(int radioType, int index) {
  auto t = TargetOf(&Radio_Model(radioType));
  if (!t || index < 0 || index >= t->m.librarySize) return false;
  Forget(*t, kForgetLibrary);
  Send(t->m, t->m.library[index]);
  return true;
}

constexpr FamilyOps kYaesuCatOps = [] {
  FamilyOps f = MakeFamilyOps(
      "Yaesu 5-byte",
      {
          {RadioOp::SetFrequency, WithInt<SetFrequency>},
          {RadioOp::SetMode, WithInt<SetMode>},
          {RadioOp::SetChannel, WithRecord<SetChannel>},
          {RadioOp::SetDataChannel, WithRecord<SetDataChannel>},
          {RadioOp::SetFrequencyVfoB, WithInt<VfoBFrequency>},
          {RadioOp::SetModeVfoB, WithInt<VfoBMode>},
          {RadioOp::SetTxFrequency, Sequenced<&Model::txFrequency>},
          {RadioOp::PttOn, [](const OpCall& c) { if (auto t = TargetOf(c.model)) Ptt(*t, true); }},
          {RadioOp::PttOff, [](const OpCall& c) { if (auto t = TargetOf(c.model)) Ptt(*t, false); }},
          {RadioOp::Init,
           [](const OpCall& c) {
             if (auto t = TargetOf(c.model)) {
               // The record is cleared even for models with no set-up frames, provided their mask
               // has kForgetInit.
               Forget(*t, kForgetInit);
               Run(t->m, t->m.init);
             }
           }},
          {RadioOp::RemoteOn, Sequenced<&Model::remoteOn>},
          {RadioOp::RemoteOff, Sequenced<&Model::remoteOff>},
          {RadioOp::Close, Sequenced<&Model::close>},
          {RadioOp::ScanStart, [](const OpCall& c) { if (auto t = TargetOf(c.model)) Scan(*t, true); }},
          {RadioOp::ScanStop, [](const OpCall& c) { if (auto t = TargetOf(c.model)) Scan(*t, false); }},
          {RadioOp::TuneAntenna, [](const OpCall&) {}},  // the FT-757GX has nothing to send
          {RadioOp::SelectMemory, WithInt<SelectMemory>},
          {RadioOp::WriteMemories, [](const OpCall& c) { if (auto t = TargetOf(c.model)) StoreAllChannels(*t); }},
          {RadioOp::OnReply,
           [](const OpCall& c) {
             auto t = TargetOf(c.model);
             // Called even when the row gives no Target, unlike the other handlers: the reply
             // still has to be acknowledged to release the command in flight.
             OnReply(t ? &*t : nullptr);
           }},
      });
  // Lets the caller of the family table clear the last channel of all types at once, whatever
  // their forget masks say.
  f.resetState = ResetState;
  return f;
}();
