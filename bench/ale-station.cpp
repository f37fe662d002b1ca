// ale-station: receive sensitivity of the whole station. Frames are built by the
// station's own word builders, played from the tone table at 48000 Hz as the sound
// card sends them, passed through the channel model (white noise over the whole
// band, SNR in 3 kHz against the tones' power) and fed through the sound card's input
// step, the demodulator, word sync, the frame parser and the call interpreter. What
// counts is what the operator gets: soundings printed and calls for this station
// concluded as FOR ME.
//   ale-station [--frames N] [--jobs N] [--snr LO HI] [--noise-minutes M] [--only CASE]
//               [--noise-band] [--verbose]
// --noise-band: the noise only in 300..3300 Hz, as chansim --noise-band gives it.
// Offsets of 0, +-60, +-100 and +-150 Hz; each AWGN case prints the mean BER the
// sounding lines show, and the SNR at which each kind of frame reaches 99 %.
// The noise rows: a station that only listens, and a scanning one (the scanning
// state's decisions at the end of every dwell, on the station's own activity test):
// how often it pauses on the noise; and calls to a scanning station that comes to
// the call's channel during its scanning section. Both by the station's stop rule
// (a word read) and by the rule it replaced (the redundancy pattern alone).
// Each point runs in a process of its own (the station's receive chain is one
// instance per process), at most --jobs (default 8) at a time.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "../tools/channel_model.h"
#include "ale/word/ale_word.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/word_builder.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/resample.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/notify.h"
#include "platform/audio.h"
#include "station/ale_context.h"

namespace {

constexpr const char *kOwn = "OWN";
// The sound card's input level, set once as an operator would: at the lowest SNR of
// the table (-10 dB) the tones and the noise over the whole band are together at
// -12 dBFS RMS, so that nothing clips (the tones are then at -31 dBFS RMS). Neither
// the demodulator nor the decoders depend on the level.
constexpr double kInputGain = 0.0786;
constexpr const char *kCaller = "ABC";

struct ChannelCase {
  const char *key;  // --only
  const char *title;
  const char *fading;
  double offsetHz;
};

const ChannelCase kCases[] = {
    {"awgn", "AWGN", "awgn", 0.0},
    {"+60", "AWGN +60Hz", "awgn", 60.0},
    {"-60", "AWGN -60Hz", "awgn", -60.0},
    {"+100", "AWGN +100Hz", "awgn", 100.0},
    {"-100", "AWGN -100Hz", "awgn", -100.0},
    {"+150", "AWGN +150Hz", "awgn", 150.0},
    {"-150", "AWGN -150Hz", "awgn", -150.0},
    {"good", "CCIR good", "good", 0.0},
    {"poor", "CCIR poor", "poor", 0.0},
};
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];
bool IsAwgn(const ChannelCase &c) { return std::strcmp(c.fading, "awgn") == 0; }

// The three frames a scanning station hears: a two-word sounding, an individual call
// over one channel as the station sends it (scanning phase, TO section, THIS IS), and
// the short form whose only TO word is its first word (TO, THIS IS).
enum FrameKind { FRAME_SOUNDING, FRAME_CALL, FRAME_SHORT, kFrameKinds };
const char *const kKindTitle[kFrameKinds] = {"sounding", "call", "TO+TIS"};

std::vector<uint32_t> g_tap;
void Tap(uint32_t value) { g_tap.push_back(value & 0xFFFFFF); }

// The words of each kind of frame, from the station's builders.
std::vector<uint32_t> BuildFrame(FrameKind kind) {
  g_tap.clear();
  AleTx_SetWordTapForTest(Tap);
  const char *to[1] = {kOwn};
  switch (kind) {
    case FRAME_SOUNDING:
      AleTx_SendTis(kCaller);
      AleTx_SendTis(kCaller);
      break;
    case FRAME_CALL:
      AleTx_SendScanningCall(1, to, 1);
      AleTx_SendToAddresses(1, to);
      AleTx_SendTis(kCaller);
      break;
    case FRAME_SHORT:
      AleTx_SetKindSequencer(3);
      AleTx_SendAddress(AleWord_PreambleValue(PREAMBLE_TO), kOwn);
      AleTx_SendTis(kCaller);
      break;
    default: break;
  }
  AleTx_SetWordTapForTest(nullptr);
  AleModem_Init(nullptr);  // nothing of it is left to play
  return g_tap;
}

// The frame's 48 kHz audio as the sound card plays it, in full-scale units.
std::vector<double> FrameAudio(const std::vector<uint32_t> &words) {
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::vector<int16_t> pcm;
  uint8_t sym[kAleBlockSymbols];
  for (uint32_t w : words) {
    AleWord_EncodeSymbols(w, sym);
    for (int s = 0; s < kAleBlockSymbols; ++s)
      pcm.insert(pcm.end(), table.begin() + sym[s] * kFskToneSamples,
                 table.begin() + (sym[s] + 1) * kFskToneSamples);
  }
  Audio_ShapeTransmission(pcm.data(), static_cast<int>(pcm.size()));
  std::vector<double> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] / 32768.0;
  return out;
}

// Records what the station prints.
class PrintCounter final : public NotifyPort {
 public:
  void TextChanged(NotifyText which, const char *added, bool) override {
    if (which != NOTIFY_EVENT_TEXT || added == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    lines_.emplace_back(added);
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> v;
    v.swap(lines_);
    return v;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

PrintCounter *g_prints = nullptr;
bool g_verbose = false;  // --verbose: what the station saw of each frame missed or misread
bool g_noiseBand = false;  // --noise-band: noise in 300..3300 Hz only
std::vector<std::string> g_wordLog;

std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
int g_forMe = 0, g_frameBegins = 0;
void OnLinkPost(int ev) {
  if (ev == EV_FRAME_FOR_ME) ++g_forMe;
  if (ev == EV_RX_FRAME_BEGIN || ev == EV_AQC_FRAME_BEGIN) ++g_frameBegins;
}
void OnMonitorPost(int) {}

void PumpCard() {
  AudioSim_Advance(kAudioInFrames);
  Audio_InputStep();
  while (Audio_ProcessStep()) {
  }
  AleEventRecord rec;
  while (AleEvent_Pop(&rec)) {
    if (g_verbose && rec.id == EV_ALE_WORD)
      g_wordLog.push_back(Format("  word %06X votes %2d golay %d%s\n", rec.word.word, rec.word.voteErrors,
                                 rec.word.golayErrors, rec.word.bad ? " bad" : ""));
    // The engine worker's share: words and frame begins to the parser.
    if (rec.id == EV_ALE_WORD) AleRx_OnWord(rec.word);
    else if (rec.id == EV_RX_FRAME_BEGIN || rec.id == EV_AQC_FRAME_BEGIN) AleRx_OnFrameBegin(rec.id);
  }
  if (AudioSim_OutputPending() > 48000) {  // what the idle card plays is not kept
    static std::vector<int16_t> sink(96000);
    AudioSim_TakeOutput(sink.data(), sink.size());
  }
}

// The receiving station: one own address, one channel, the real receive chain
// behind the simulated sound card; what the interpreter concludes is counted here.
void StationUp() {
  Db_ResetForTest();
  Db_SetDefaults();
  Display_ResetForTest();
  Station_AleEngine().Reset();
  Db_SetOwnAddress(kOwn, 0);
  ChannelRecord *ch = Db_GetChannel(1);
  ch->inUse = 1;
  ch->selfAddress = 0;
  Db_SetCurrentChannel(1);
  if (g_verbose) {
    Db_SetTraceRxWords(1);
    Db_SetTraceEvents(1);
  }
  AleRx_SetPostHooksForTest(OnLinkPost, OnMonitorPost);
  static PrintCounter prints;
  g_prints = &prints;
  Notify_SetPort(&prints);
  AleModem_Init(nullptr);
  Audio_ResetForTest();
  AudioSim_ResetForTest();
  PlatformAudio_SetInputRoute("sim");
  PlatformAudio_SetOutputRoute("sim");
  SoundCardHooks h;  // the radio and the 110A modem are not part of the figure
  h.pttOn = [] {};
  h.pttOff = [] {};
  h.is110AActive = [] { return 0; };
  h.warning = [](const char *) {};
  Audio_SetHooksForTest(h);
  Audio_SetThreadsForTest(false);
  // The demodulator feeds the word layer, as the station wires it.
  const FskWordLayer words{AleModem_OnSymbol, AleModem_AnySyncSeen};
  FskDemod_SetWordLayer(&words);
}

struct Outcome {
  int sent[kFrameKinds] = {};
  int got[kFrameKinds] = {};
  int falseEvents = 0;   // a sounding or call line that was not the frame sent
  int frameBegins = 0;
  double seconds = 0.0;
  long berSum = 0;       // the BER figures of the sounding lines printed for the frames sent
  int berCount = 0;
  int pauses = 0;        // scanning on noise: dwells that ended in a pause
  int syncPauses = 0;    // ... of them on a redundancy pattern or a word sync
  double pausedSeconds = 0.0;
  double heldSeconds = 0.0;  // ... dwells held for the word of a redundancy pattern
  int dwellMs = 0;           // scanning: the station's dwell
};

bool IsSoundingLine(const std::string &s) {
  return s.find("[SND]") != std::string::npos;
}
bool IsCallLine(const std::string &s) { return s.find("][TO ][") != std::string::npos; }
bool NamesCaller(const std::string &s) {
  return s.find(std::string("[TIS][") + kCaller) != std::string::npos;
}
// The "BER nn" figure of a sounding line (30 less the frame's mean vote errors), or -1.
int PrintedBer(const std::string &s) {
  const size_t at = s.find("] BER ");
  if (at == std::string::npos) return -1;
  return std::atoi(s.c_str() + at + 6);
}

// One point: `frames` of each kind, interleaved, each through its own draw of the
// channel (independent fading and noise), with random silence between frames.
Outcome RunPoint(const ChannelCase &c, double snr, int frames, unsigned seed) {
  Outcome out;
  std::vector<uint32_t> words[kFrameKinds];
  {
    AleEngine sender(Station_AleContext());  // the calling station's
    AleEngine::Scope scope(sender);
    for (int k = 0; k < kFrameKinds; ++k) words[k] = BuildFrame(static_cast<FrameKind>(k));
  }
  StationUp();
  std::vector<double> audio[kFrameKinds];
  for (int k = 0; k < kFrameKinds; ++k) audio[k] = FrameAudio(words[k]);
  Audio_OpenSoundCard();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> gapMs(300, 1000);
  std::vector<int16_t> block;
  block.reserve(kAudioInFrames);
  uint64_t samples = 0;
  auto push = [&](double v) {
    double s = std::lround(v * kInputGain * 32768.0);
    block.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, s))));
    if (block.size() == static_cast<size_t>(kAudioInFrames)) {
      AudioSim_FeedInput(block.data(), block.size());
      PumpCard();
      block.clear();
    }
    ++samples;
  };
  for (int f = 0; f < frames * kFrameKinds; ++f) {
    const int kind = f % kFrameKinds;
    ChannelParams p;
    p.rate = 48000;
    p.noise = true;
    p.bandLimitedNoise = g_noiseBand;
    p.snrDb = snr;
    p.offsetHz = c.offsetHz;
    p.seed = seed * 7919u + static_cast<unsigned>(f) * 104729u + 1u;
    Channel_SetFading(&p, c.fading);
    ChannelModel ch(p);
    // With --verbose, the same channel without its noise: the fading is drawn before
    // any noise, so this twin fades the frame exactly as `ch` does, and its output
    // tells how much of the frame's power the channel left.
    ChannelParams quiet = p;
    quiet.noise = false;
    ChannelModel twin(quiet);
    double sentPower = 0.0, keptPower = 0.0;
    g_forMe = 0;
    g_prints->Take();
    g_wordLog.clear();
    const int lead = gapMs(rng) * 48;
    for (int i = 0; i < lead; ++i) {
      push(ch.Process(0.0));
      if (g_verbose) twin.Process(0.0);
    }
    for (double v : audio[kind]) {
      push(ch.Process(v));
      if (g_verbose) {
        double y = twin.Process(v);
        sentPower += v * v;
        keptPower += y * y;
      }
    }
    // The frame is over once a word after it has been read as bad; noise words that
    // pass the quality limits may hold it open a word or two longer.
    for (int i = 0; i < 48 * 1600; ++i) push(ch.Process(0.0));
    bool ok = false;
    int falseHere = 0;
    std::vector<std::string> got = g_prints->Take();
    for (const std::string &line : got) {
      const bool snd = IsSoundingLine(line), call = IsCallLine(line);
      if (!snd && !call) continue;
      if (kind == FRAME_SOUNDING && snd && NamesCaller(line) && !ok) {
        ok = true;
        const int ber = PrintedBer(line);
        if (ber >= 0) {
          out.berSum += ber;
          ++out.berCount;
        }
      } else {
        ++falseHere;
      }
    }
    if (kind != FRAME_SOUNDING) {
      ok = g_forMe >= 1;
      if (g_forMe > 1) falseHere += g_forMe - 1;
    }
    out.falseEvents += falseHere;
    ++out.sent[kind];
    out.got[kind] += ok ? 1 : 0;
    if (g_verbose && (!ok || falseHere > 0)) {
      // The frame's SNR after the fading: the power the channel left of it, in dB.
      const double faded = snr + 10.0 * std::log10(std::max(keptPower, 1e-30) / std::max(sentPower, 1e-30));
      std::string text = Format("%s %.0f dB: %s %d %s (%d FOR ME, %d false; faded SNR %.1f dB)\n", c.title,
                                snr, kKindTitle[kind], f, ok ? "heard" : "missed", g_forMe, falseHere, faded);
      for (const std::string &line : got) text += "  " + line;
      for (const std::string &line : g_wordLog) text += line;
      std::fputs(text.c_str(), stderr);
    }
  }
  Audio_CloseSoundCard();
  out.frameBegins = g_frameBegins;
  out.seconds = samples / 48000.0;
  return out;
}

// Pure noise: everything printed, concluded or begun is false.
Outcome RunNoise(double minutes, unsigned seed) {
  Outcome out;
  StationUp();
  Audio_OpenSoundCard();
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.bandLimitedNoise = g_noiseBand;
  p.snrDb = 0.0;  // the level of the noise at 0 dB SNR; the receiver has no gain control
  p.seed = seed;
  ChannelModel ch(p);
  std::vector<int16_t> block(kAudioInFrames);
  const long blocks = static_cast<long>(minutes * 60.0 * 48000.0 / kAudioInFrames);
  g_forMe = 0;
  for (long b = 0; b < blocks; ++b) {
    for (int i = 0; i < kAudioInFrames; ++i) {
      double s = std::lround(ch.Process(0.0) * kInputGain * 32768.0);
      block[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, s)));
    }
    AudioSim_FeedInput(block.data(), block.size());
    PumpCard();
    for (const std::string &line : g_prints->Take())
      if (IsSoundingLine(line) || IsCallLine(line)) ++out.falseEvents;
  }
  Audio_CloseSoundCard();
  out.falseEvents += g_forMe;
  out.frameBegins = g_frameBegins;
  out.seconds = blocks * kAudioInFrames / 48000.0;
  return out;
}

// The scanning states' decisions, as the link state machine takes them (their rule,
// driven here by the bench rather than by the engine's timers). At the end of every
// dwell the demodulator's activity test: nothing, the next channel; energy in the ALE
// band, a pause of 500 ms; a reading that may begin a frame, 1000 ms and once 1000 ms
// more while it lasts; word sync, the listening time. A frame begun while scanning
// pauses at once.
struct ScanRule {
  enum Step { STAY, NEXT_CHANNEL, PAUSED, RESUMED, HELD };
  ScanRule(int dwell, bool hold) : dwellMs(dwell), leftMs(dwell), holds(hold) {}
  int dwellMs;
  double leftMs;
  bool holds;
  int heldMs = 0;
  bool paused = false;
  int extensions = 0;
  int framesSeen = 0;
  bool syncPause = false;  // the last pause was on a reading or word sync
  Step Block(double blockMs) {
    if (!paused && g_frameBegins != framesSeen) return Pause(2000.0, true);
    framesSeen = g_frameBegins;
    leftMs -= blockMs;
    if (leftMs > 0.0) return STAY;
    const int activity = FskDemod_GetActivity();
    if (!paused) {
      // The word of a redundancy pattern still being read holds the dwell (at most a
      // second in all); the rule before paused on the pattern itself.
      const int pendingMs = activity == 0 && holds ? AleModem_WordPendingMs() : 0;
      if (pendingMs > 0 && heldMs + pendingMs <= 1000) {
        heldMs += pendingMs;
        leftMs = pendingMs + 27.0;
        return HELD;
      }
      heldMs = 0;
      if (activity == 0) {
        leftMs = dwellMs;
        return NEXT_CHANNEL;
      }
      return Pause(activity == 1 ? 500.0 : activity == 2 ? 1000.0 : 2000.0, activity >= 2);
    }
    if (activity == 2 && --extensions >= 1) {
      leftMs = 1000.0;
      return STAY;
    }
    if (activity == 3) {
      leftMs = 2000.0;
      return STAY;
    }
    paused = false;
    leftMs = dwellMs;
    return RESUMED;
  }
  Step Pause(double ms, bool sync) {
    framesSeen = g_frameBegins;
    heldMs = 0;
    paused = true;
    leftMs = ms;
    extensions = 2;
    syncPause = sync;
    return PAUSED;
  }
};

// The station's scanning stop rule asks the word layer whether a reading that may begin
// a frame was seen; the rule it replaced paused on the redundancy pattern alone.
bool MarkSeen() {
  (void)AleModem_AnySyncSeen();
  return AleModem_AnyMarkSeen();
}
void UseScanRule(bool marks) {
  const FskWordLayer words{AleModem_OnSymbol, marks ? MarkSeen : AleModem_AnySyncSeen};
  FskDemod_SetWordLayer(&words);
}

// A new channel: what was heard on the last is gone.
void NextChannel() {
  FskDemod_ClearState();
  (void)FskDemod_GetActivity();
  AleRx_Reset();
  (void)AleModem_AnySyncSeen();
  (void)AleModem_AnyMarkSeen();
  AleModem_ResetDecoders();
}

// Pure noise to a scanning station: its pauses and the time spent in them.
Outcome RunScanNoise(double minutes, unsigned seed, bool marks) {
  Outcome out;
  StationUp();
  UseScanRule(marks);
  Audio_OpenSoundCard();
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.bandLimitedNoise = g_noiseBand;
  p.snrDb = 0.0;
  p.seed = seed;
  ChannelModel ch(p);
  std::vector<int16_t> block(kAudioInFrames);
  const double blockMs = 1000.0 * kAudioInFrames / 48000.0;
  const long blocks = static_cast<long>(minutes * 60.0 * 48000.0 / kAudioInFrames);
  ScanRule rule(Db_GetScanDwellMs(), !marks);
  out.dwellMs = Db_GetScanDwellMs();
  g_forMe = 0;
  for (long b = 0; b < blocks; ++b) {
    for (int i = 0; i < kAudioInFrames; ++i) {
      double s = std::lround(ch.Process(0.0) * kInputGain * 32768.0);
      block[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, s)));
    }
    AudioSim_FeedInput(block.data(), block.size());
    PumpCard();
    for (const std::string &line : g_prints->Take())
      if (IsSoundingLine(line) || IsCallLine(line)) ++out.falseEvents;
    if (rule.paused) out.pausedSeconds += blockMs / 1000.0;
    switch (rule.Block(blockMs)) {
      case ScanRule::PAUSED:
        ++out.pauses;
        if (rule.syncPause) ++out.syncPauses;
        break;
      case ScanRule::HELD: out.heldSeconds += rule.leftMs / 1000.0; break;
      case ScanRule::NEXT_CHANNEL:
      case ScanRule::RESUMED: NextChannel(); break;
      default: break;
    }
  }
  Audio_CloseSoundCard();
  out.falseEvents += g_forMe;
  out.frameBegins = g_frameBegins;
  out.seconds = blocks * kAudioInFrames / 48000.0;
  return out;
}

// Calls heard while scanning: a call to this station scanning three channels (its
// scanning section as long as three dwells) on the channel the station comes to at a
// random moment of that section. The station dwells there once; unless its stop rule
// holds it, it goes on to the next channel and the call is missed. Counted: calls
// concluded FOR ME.
Outcome RunScanCalls(double snr, int calls, unsigned seed, bool marks) {
  Outcome out;
  std::vector<uint32_t> words;
  {
    AleEngine sender(Station_AleContext());  // the calling station's
    AleEngine::Scope scope(sender);
    g_tap.clear();
    AleTx_SetWordTapForTest(Tap);
    const char *to[1] = {kOwn};
    AleTx_SendScanningCall(1, to, 3);
    AleTx_SendToAddresses(1, to);
    AleTx_SendTis(kCaller);
    AleTx_SetWordTapForTest(nullptr);
    AleModem_Init(nullptr);
    words = g_tap;
  }
  StationUp();
  UseScanRule(marks);
  const int scanWords = AleTx_ScanningCallWords(3);
  const std::vector<double> audio = FrameAudio(words);
  Audio_OpenSoundCard();
  const int dwellMs = Db_GetScanDwellMs();
  out.dwellMs = dwellMs;
  const long scanSamples = static_cast<long>(scanWords) * kAleBlockSymbols * kFskToneSamples;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> arrive(0, std::max(0L, scanSamples - dwellMs * 48L));
  const double blockMs = 1000.0 * kAudioInFrames / 48000.0;
  std::vector<int16_t> block;
  for (int n = 0; n < calls; ++n) {
    ChannelParams p;
    p.rate = 48000;
    p.noise = true;
    p.bandLimitedNoise = g_noiseBand;
    p.snrDb = snr;
    p.seed = seed * 7919u + static_cast<unsigned>(n) * 104729u + 3u;
    ChannelModel ch(p);
    NextChannel();
    g_forMe = 0;
    ScanRule rule(dwellMs, !marks);
    rule.framesSeen = g_frameBegins;
    bool left = false;
    std::string steps;
    const long from = arrive(rng);
    const long total = static_cast<long>(audio.size()) + 48L * 1600;
    block.clear();
    for (long i = from; i < total && !left; ++i) {
      const double v = i < static_cast<long>(audio.size()) ? audio[i] : 0.0;
      double q = std::lround(ch.Process(v) * kInputGain * 32768.0);
      block.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, q))));
      if (block.size() < static_cast<size_t>(kAudioInFrames)) continue;
      AudioSim_FeedInput(block.data(), block.size());
      PumpCard();
      block.clear();
      const ScanRule::Step step = rule.Block(blockMs);
      if (step != ScanRule::STAY) steps += Format(" %.0f:%c", (i - from) / 48.0, "SNPRH"[step]);
      if (step == ScanRule::NEXT_CHANNEL || step == ScanRule::RESUMED) left = g_forMe == 0;
      if (step == ScanRule::PAUSED) ++out.pauses;
    }
    std::vector<std::string> lines = g_prints->Take();
    if (g_verbose && g_forMe == 0) {
      std::string text = Format("scan call %.0f dB %d (%s rule): missed, arrived %.0f ms into the scanning section, %s\n",
                                snr, n, marks ? "pattern" : "reading", from / 48.0,
                                left ? "left at the dwell's end" : "stayed");
      text += "  steps (ms: Next channel, Paused, Resumed, Held):" + steps + "\n";
      for (const std::string &line : lines) text += "  " + line;
      std::fputs(text.c_str(), stderr);
    }
    ++out.sent[FRAME_CALL];
    out.got[FRAME_CALL] += g_forMe >= 1 ? 1 : 0;
    out.seconds += double(total - from) / 48000.0;
  }
  Audio_CloseSoundCard();
  out.frameBegins = g_frameBegins;
  return out;
}

// The SNR at which a column of success rates first reaches `want` (linear between the
// points either side); NAN when no point reaches it.
double SnrAt(const std::vector<std::pair<double, double>> &curve, double want) {
  for (size_t i = 0; i < curve.size(); ++i) {
    if (curve[i].second < want) continue;
    if (i == 0) return curve[0].first;
    const double s0 = curve[i - 1].first, p0 = curve[i - 1].second;
    const double s1 = curve[i].first, p1 = curve[i].second;
    return s0 + (want - p0) / (p1 - p0) * (s1 - s0);
  }
  return NAN;
}

// The ideal noncoherent 8-FSK detector with hard decisions, perfect timing and sync:
// 2-of-3 vote per bit, then Golay correcting up to 3 errors per half.
double IdealWordSuccess(double snrDb) {
  const double esn0 = std::pow(10.0, snrDb / 10.0) * 3000.0 * 0.008;
  double ps = 0.0, binom = 1.0;
  for (int k = 1; k <= 7; ++k) {
    binom = binom * (7 - k + 1) / k;
    ps += ((k % 2) ? 1.0 : -1.0) * binom / (k + 1) * std::exp(-k * esn0 / (k + 1));
  }
  const double pb = ps * 4.0 / 7.0;
  const double pv = 3 * pb * pb * (1 - pb) + pb * pb * pb;
  double half = 0.0, c = 1.0;
  for (int k = 0; k <= 3; ++k) {
    if (k > 0) c = c * (24 - k + 1) / k;
    half += c * std::pow(pv, k) * std::pow(1 - pv, 24 - k);
  }
  return half * half;
}

// The points of the calls-while-scanning row.
constexpr double kScanCallSnrs[] = {-8.0, -6.0, -4.0, -2.0, 0.0, 10.0};

struct Job {
  int caseIndex;  // -1: pure noise, -2: pure noise to a scanning station, -3: calls to it;
                  // -4, -5: the same two by the stop rule it replaced
  double snr;
};

bool WriteAll(int fd, const void *p, size_t n) {
  const char *c = static_cast<const char *>(p);
  while (n > 0) {
    ssize_t w = ::write(fd, c, n);
    if (w <= 0) return false;
    c += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, void *p, size_t n) {
  char *c = static_cast<char *>(p);
  while (n > 0) {
    ssize_t r = ::read(fd, c, n);
    if (r <= 0) return false;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: ale-station [--frames N] [--jobs N] [--snr LO HI] [--noise-minutes M]\n"
               "                   [--only CASE] [--noise-band] [--verbose]\n"
               "  CASE: awgn, +60, -60, +100, -100, +150, -150, good, poor, noise, scan;\n"
               "  --verbose: the lines and words of every\n"
               "  frame missed or misread, and its SNR after the fading, on standard error\n");
}

}  // namespace

int main(int argc, char **argv) {
  int frames = 200, jobs = 8, lo = -10, hi = 6;
  double noiseMinutes = 10.0;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::min(8, std::atoi(argv[++i])));
    else if (a == "--snr" && i + 2 < argc) {
      lo = std::atoi(argv[++i]);
      hi = std::atoi(argv[++i]);
    } else if (a == "--noise-minutes" && i + 1 < argc) noiseMinutes = std::atof(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--verbose") g_verbose = true;
    else if (a == "--noise-band") g_noiseBand = true;
    else {
      Usage();
      return 2;
    }
  }
  std::vector<Job> todo;
  if (only.empty() || only == "noise") {
    if (noiseMinutes > 0) todo.push_back({-1, 0.0});
  }
  if (only.empty() || only == "scan") {
    if (noiseMinutes > 0) {
      todo.push_back({-2, 0.0});
      todo.push_back({-4, 0.0});
    }
    for (double snr : kScanCallSnrs) {
      todo.push_back({-3, snr});
      todo.push_back({-5, snr});
    }
  }
  for (int c = 0; c < kCaseCount; ++c) {
    if (!only.empty() && only != kCases[c].key) continue;
    for (int s = lo; s <= hi; ++s) todo.push_back({c, double(s)});
  }
  if (todo.empty()) {
    Usage();
    return 2;
  }
  // The receiving station's engine; each point's process has a copy of its own.
  Station_StartAleEngine();
  std::vector<Outcome> results(todo.size());
  std::map<pid_t, std::pair<size_t, int>> running;  // child -> job, its pipe
  size_t next = 0, done = 0;
  while (done < todo.size()) {
    while (next < todo.size() && static_cast<int>(running.size()) < jobs) {
      int fds[2];
      if (::pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
      }
      std::fflush(nullptr);
      pid_t pid = ::fork();
      if (pid < 0) {
        std::perror("fork");
        return 1;
      }
      if (pid == 0) {
        ::close(fds[0]);
        const Job &j = todo[next];
        const unsigned callSeed = 5000u + static_cast<unsigned>(j.snr + 20.0);
        Outcome o = j.caseIndex == -1   ? RunNoise(noiseMinutes, 424242u)
                    : j.caseIndex == -2 ? RunScanNoise(noiseMinutes, 434343u, false)
                    : j.caseIndex == -4 ? RunScanNoise(noiseMinutes, 434343u, true)
                    : j.caseIndex == -3 ? RunScanCalls(j.snr, frames, callSeed, false)
                    : j.caseIndex == -5 ? RunScanCalls(j.snr, frames, callSeed, true)
                                        : RunPoint(kCases[j.caseIndex], j.snr, frames, 1000u + static_cast<unsigned>(next));
        _exit(WriteAll(fds[1], &o, sizeof o) ? 0 : 1);
      }
      ::close(fds[1]);
      running[pid] = {next, fds[0]};
      ++next;
    }
    int status = 0;
    pid_t pid = ::wait(&status);
    if (pid < 0) {
      std::perror("wait");
      return 1;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    // A child's result is small and written just before it exits, so it waits in
    // the pipe for us.
    if (!ReadAll(it->second.second, &results[it->second.first], sizeof(Outcome)) || status != 0) {
      std::fprintf(stderr, "ale-station: point %zu failed\n", it->second.first);
      return 1;
    }
    ::close(it->second.second);
    running.erase(it);
    ++done;
    std::fprintf(stderr, "\r%zu/%zu points", done, todo.size());
  }
  std::fprintf(stderr, "\n");

  std::printf("Whole-station ALE reception: %d frames of each kind per point, 48 kHz input,\n"
              "%s, SNR in 3 kHz against the tones' power; input\n"
              "level: tones at -31 dBFS RMS (no clipping down to -10 dB).\n"
              "sounding: TIS %s x2, printed; call: scanning call + TO section + TIS to %s,\n"
              "concluded FOR ME; TO+TIS: one TO word then TIS, concluded FOR ME.\n\n",
              frames, g_noiseBand ? "noise in 300..3300 Hz only" : "white noise over the whole band", kCaller,
              kOwn);
  for (size_t j = 0; j < todo.size(); ++j) {
    if (todo[j].caseIndex >= 0) continue;
    const Outcome &o = results[j];
    if (todo[j].caseIndex == -1) {
      std::printf("Pure noise, %.1f minutes: %d call or sounding lines printed or FOR ME concluded, "
                  "%d frame starts\n\n",
                  o.seconds / 60.0, o.falseEvents, o.frameBegins);
    } else if (todo[j].caseIndex == -2 || todo[j].caseIndex == -4) {
      const double minutes = o.seconds / 60.0;
      if (todo[j].caseIndex == -2)
        std::printf("Scanning station on pure noise, %.1f minutes, %d ms dwell, by its stop rule\n"
                    "%-18s %7s %9s %9s %12s %6s\n",
                    minutes, o.dwellMs, "", "pauses", "a minute", "paused", "held (word)", "false");
      std::printf("%-18s %7d %9.1f %8.1f%% %11.1f%% %6d\n",
                  todo[j].caseIndex == -2 ? "reading (now)" : "pattern (before)", o.pauses,
                  minutes > 0 ? o.pauses / minutes : 0.0, o.seconds > 0 ? 100.0 * o.pausedSeconds / o.seconds : 0.0,
                  o.seconds > 0 ? 100.0 * o.heldSeconds / o.seconds : 0.0, o.falseEvents);
      if (todo[j].caseIndex == -4)
        std::printf("(target: at most 1 pause a minute, 10 in 10 minutes; no false call)\n\n");
    }
  }
  bool callsHeader = false;
  for (size_t j = 0; j < todo.size(); ++j) {
    if (todo[j].caseIndex != -3) continue;
    if (!callsHeader) {
      std::printf("Calls to a scanning station (%d ms dwell), which comes to the call's channel at a random\n"
                  "moment of its scanning section and dwells once: calls concluded FOR ME, by the stop rule\n"
                  "%7s %14s %18s\n",
                  results[j].dwellMs, "SNR dB", "reading (now)", "pattern (before)");
      callsHeader = true;
    }
    const Outcome &now = results[j];
    const Outcome *before = nullptr;
    for (size_t k = 0; k < todo.size(); ++k)
      if (todo[k].caseIndex == -5 && todo[k].snr == todo[j].snr) before = &results[k];
    auto pct = [](const Outcome &o) { return o.sent[FRAME_CALL] ? 100.0 * o.got[FRAME_CALL] / o.sent[FRAME_CALL] : 0.0; };
    std::printf("%7.0f %13.1f%% %17.1f%%\n", todo[j].snr, pct(now), before ? pct(*before) : 0.0);
  }
  if (callsHeader) std::printf("(target: no call the rule before caught is missed)\n\n");
  for (int c = 0; c < kCaseCount; ++c) {
    bool any = false;
    for (const Job &j : todo) any |= j.caseIndex == c;
    if (!any) continue;
    std::printf("%s\n%7s %9s %9s %9s %7s %7s %5s | %12s %12s\n", kCases[c].title, "SNR dB", kKindTitle[0],
                kKindTitle[1], kKindTitle[2], "false", "starts", "BER", "ideal word", "ideal sound");
    for (size_t j = 0; j < todo.size(); ++j) {
      if (todo[j].caseIndex != c) continue;
      const Outcome &o = results[j];
      std::printf("%7.0f", todo[j].snr);
      for (int k = 0; k < kFrameKinds; ++k)
        std::printf(" %8.1f%%", o.sent[k] ? 100.0 * o.got[k] / o.sent[k] : 0.0);
      std::printf(" %7d %7d", o.falseEvents, o.frameBegins);
      if (o.berCount > 0) std::printf(" %5.1f", double(o.berSum) / o.berCount);
      else std::printf(" %5s", "-");
      if (IsAwgn(kCases[c])) {
        double w = IdealWordSuccess(todo[j].snr);
        std::printf(" | %11.1f%% %11.1f%%", 100.0 * w, 100.0 * w * w);
      }
      std::printf("\n");
    }
    std::printf("\n");
  }
  // Where each kind of frame reaches 99 %, and how far an offset moves that point.
  double base99[kFrameKinds];
  for (int k = 0; k < kFrameKinds; ++k) base99[k] = NAN;
  bool header = false;
  for (int c = 0; c < kCaseCount; ++c) {
    double at99[kFrameKinds];
    bool any = false;
    for (int k = 0; k < kFrameKinds; ++k) {
      std::vector<std::pair<double, double>> curve;
      for (size_t j = 0; j < todo.size(); ++j)
        if (todo[j].caseIndex == c && results[j].sent[k] > 0)
          curve.push_back({todo[j].snr, double(results[j].got[k]) / results[j].sent[k]});
      any |= !curve.empty();
      at99[k] = SnrAt(curve, 0.99);
    }
    if (!any) continue;
    if (c == 0)
      for (int k = 0; k < kFrameKinds; ++k) base99[k] = at99[k];
    if (!header) {
      std::printf("SNR (dB) at which 99 %% of the frames come through (beside it: dB more than AWGN, no offset)\n");
      std::printf("%-12s %16s %16s %16s\n", "", kKindTitle[0], kKindTitle[1], kKindTitle[2]);
      header = true;
    }
    std::printf("%-12s", kCases[c].title);
    for (int k = 0; k < kFrameKinds; ++k) {
      if (std::isnan(at99[k])) std::printf(" %16s", "not reached");
      else if (c == 0 || std::isnan(base99[k])) std::printf(" %9.1f       ", at99[k]);
      else std::printf(" %9.1f (%+4.1f)", at99[k], at99[k] - base99[k]);
    }
    std::printf("\n");
  }
  if (header) std::printf("\n");
  std::printf("Targets: two-word soundings >= 90%% at -6 dB on AWGN; +-60 Hz and +-100 Hz within 1 dB of no\n"
              "offset at the 99 %% point, soundings and calls; +-150 Hz: calls >= 90 %% at -4 dB; the BER of a\n"
              "-8 dB sounding at +100 Hz within 2 of the no-offset figure; CCIR good never below CCIR poor;\n"
              "pure noise: no call and no sounding; scanning on noise: at most one pause a minute.\n"
              "Ideal: hard decisions, perfect timing and sync (no frequency offset).\n");
  return 0;
}
