// Test and benchmark harness: transmitter -> channel -> receiver, in process.
// The channel works on the real 9600 Hz signal: white Gaussian noise at an
// SNR measured in 3 kHz, a frequency offset and an optional second path
// (fixed, or both paths Rayleigh-fading with a Gaussian Doppler spectrum).
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "../../../tools/channel_model.h"
#include "audio/m110a/modem110a.h"
#include "audio/resample.h"

namespace m110a_test {

struct Channel {
  double snrDb = 99.0;      // in 3 kHz; 99 = no noise
  double offsetHz = 0.0;
  double delayMs = 0.0;     // second path; 0 = single path
  double path2Db = 0.0;     // second path level (fixed paths)
  double fadeHz = 0.0;      // Doppler spread (2 sigma); 0 = fixed paths
  unsigned seed = 1;
};

// Analytic signal by a windowed Hilbert transformer (127 taps).
inline std::vector<std::complex<double>> Analytic(const std::vector<float> &x) {
  const int N = 127, M = N / 2;
  std::vector<double> h(N, 0.0);
  for (int n = 0; n < N; ++n) {
    int k = n - M;
    if (k % 2 != 0) h[n] = 2.0 / (M_PI * k) * (0.54 - 0.46 * std::cos(2 * M_PI * n / (N - 1)));
  }
  std::vector<std::complex<double>> a(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double q = 0.0;
    for (int n = 0; n < N; ++n) {
      long j = static_cast<long>(i) - n + M;
      if (j >= 0 && j < static_cast<long>(x.size())) q += h[n] * x[j];
    }
    a[i] = {x[i], q};
  }
  return a;
}

// Complex Gaussian tap gains with a Gaussian Doppler spectrum, unit power,
// one per sample at fs (generated at 100 Hz and interpolated).
inline std::vector<std::complex<double>> FadingTap(size_t n, double fs, double spreadHz,
                                                   std::mt19937 &rng) {
  const double rate = 100.0;
  const size_t m = static_cast<size_t>(n / fs * rate) + 64;
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<std::complex<double>> w(m + 200);
  for (auto &v : w) v = {g(rng), g(rng)};
  const double sigma = spreadHz / 2.0;  // spectrum std dev in Hz
  const double st = rate / (2 * M_PI * sigma);  // impulse response std dev in samples
  const int L = static_cast<int>(4 * st) + 1;
  std::vector<double> k(2 * L + 1);
  double e = 0.0;
  for (int i = -L; i <= L; ++i) {
    k[i + L] = std::exp(-0.5 * i * i / (st * st));
    e += k[i + L] * k[i + L];
  }
  for (auto &v : k) v /= std::sqrt(2.0 * e);  // E|tap|^2 = 1
  std::vector<std::complex<double>> slow(m);
  for (size_t i = 0; i < m; ++i) {
    std::complex<double> acc = 0.0;
    for (int j = 0; j <= 2 * L; ++j) {
      size_t idx = i + j;
      if (idx < w.size()) acc += k[j] * w[idx];
    }
    slow[i] = acc;
  }
  std::vector<std::complex<double>> out(n);
  for (size_t i = 0; i < n; ++i) {
    double t = i / fs * rate;
    size_t i0 = static_cast<size_t>(t);
    double fr = t - i0;
    out[i] = slow[i0] * (1 - fr) + slow[std::min(i0 + 1, m - 1)] * fr;
  }
  return out;
}

// Signal power is measured over the samples flagged as signal (|x| > 0 run).
inline std::vector<float> ApplyChannel(const std::vector<float> &in, const Channel &ch,
                                       double signalPower) {
  const double fs = 9600.0;
  std::mt19937 rng(ch.seed);
  std::vector<float> out(in.size());
  bool shaped = ch.offsetHz != 0.0 || ch.delayMs > 0.0;
  if (!shaped) {
    out = in;
  } else {
    auto a = Analytic(in);
    std::vector<std::complex<double>> g1, g2;
    double p2 = std::pow(10.0, ch.path2Db / 20.0);
    if (ch.fadeHz > 0) {
      g1 = FadingTap(in.size(), fs, ch.fadeHz, rng);
      g2 = FadingTap(in.size(), fs, ch.fadeHz, rng);
    }
    const double d = ch.delayMs * 1e-3 * fs;
    const long di = static_cast<long>(d);
    const double df = d - di;
    auto at = [&](long i) {
      return (i >= 0 && i < static_cast<long>(a.size())) ? a[i] : std::complex<double>(0, 0);
    };
    for (size_t i = 0; i < in.size(); ++i) {
      std::complex<double> s = at(i), s2(0, 0);
      if (ch.delayMs > 0.0) s2 = at(i - di) * (1 - df) + at(i - di - 1) * df;
      std::complex<double> y;
      if (ch.fadeHz > 0)
        y = (g1[i] * s + g2[i] * s2) / std::sqrt(2.0);
      else
        y = s + p2 * s2;
      double ph = 2 * M_PI * ch.offsetHz * i / fs;
      y *= std::complex<double>(std::cos(ph), std::sin(ph));
      out[i] = static_cast<float>(y.real());
    }
  }
  if (ch.snrDb < 90.0) {
    // white noise over 0..4800 Hz; 3000/4800 of it falls in the 3 kHz band
    double n3k = signalPower / std::pow(10.0, ch.snrDb / 10.0);
    double sd = std::sqrt(n3k * 4800.0 / 3000.0);
    std::normal_distribution<double> g(0.0, sd);
    for (auto &v : out) v += static_cast<float>(g(rng));
  }
  return out;
}

// The signal as a sound card whose clock runs `ratio` times the sender's
// would sample it: y[n] = x(n * ratio), by a 48-tap Blackman-windowed sinc.
inline std::vector<float> Resample(const std::vector<float> &x, double ratio) {
  const int H = 24;
  const size_t n = static_cast<size_t>((x.size() - 1) / ratio);
  std::vector<float> y(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = i * ratio;
    const long c = static_cast<long>(std::floor(t));
    double acc = 0.0;
    for (long k = c - H + 1; k <= c + H; ++k) {
      if (k < 0 || k >= static_cast<long>(x.size())) continue;
      const double u = t - k;
      const double sinc = u == 0.0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
      const double w = 0.42 + 0.5 * std::cos(M_PI * u / H) + 0.08 * std::cos(2 * M_PI * u / H);
      acc += x[k] * sinc * w;
    }
    y[i] = static_cast<float>(acc);
  }
  return y;
}

// Runs the whole transmission through a modem and returns its samples.
inline std::vector<float> TransmitAll(Modem110A &tx, const std::vector<uint8_t> &msg) {
  std::vector<float> out;
  if (!tx.TransmitStart(msg.data(), static_cast<int>(msg.size()))) return out;
  for (int guard = 0; guard < 100000; ++guard) {
    tx.TxRunStep();
    while (float *b = tx.TakeTxBlock()) {
      out.insert(out.end(), b, b + 4000);
      tx.FreeTxBlock(b);
    }
    if (tx.TxState() == M110A_TX_IDLE) break;
  }
  return out;
}

struct Result {
  std::vector<uint8_t> bytes;
  int syncs = 0;
  int lost = 0;
  std::vector<float> offsets;
  int rxMode = -1;
};

inline Result *g_result = nullptr;
inline void OnByte(int b) {
  if (g_result) g_result->bytes.push_back(static_cast<uint8_t>(b));
}
inline void OnStatus(int code, const void *arg) {
  if (!g_result) return;
  if (code == M110A_STATUS_RX_SYNC) ++g_result->syncs;
  if (code == M110A_STATUS_RX_LOST) ++g_result->lost;
  if (code == M110A_STATUS_FREQ_OFFSET) g_result->offsets.push_back(*static_cast<const float *>(arg));
}

inline double Power(const std::vector<float> &x) {
  double p = 0.0;
  size_t n = 0;
  for (float v : x)
    if (v != 0.0f) {
      p += double(v) * v;
      ++n;
    }
  return n ? p / n : 0.0;
}

// Modem tx -> channel -> fresh receiver; trailing seconds of noise let the
// receiver decode past the end of the data.
using ChannelFn = std::function<std::vector<float>(const std::vector<float> &, double power)>;

inline Result RunPipelineWith(int mode, const std::vector<uint8_t> &msg, const ChannelFn &channel,
                              double leadS = 0.5, double tailS = -1.0) {
  static Modem110A *tx = new Modem110A();  // keeps its carrier phase, like the station's
  tx->SetTxBlockSize(4000);
  tx->EnableTx();
  tx->SetTxMode(mode);
  std::vector<float> sig = TransmitAll(*tx, msg);
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  if (tailS < 0) tailS = (mi->preambleFrames == 24 ? 10.0 : 1.5);
  std::vector<float> all(static_cast<size_t>(leadS * 9600), 0.0f);
  double p = Power(sig);
  all.insert(all.end(), sig.begin(), sig.end());
  all.insert(all.end(), static_cast<size_t>(tailS * 9600), 0.0f);
  std::vector<float> rxs = channel(all, p);
  std::vector<int16_t> pcm(rxs.size());
  for (size_t i = 0; i < rxs.size(); ++i) {
    double v = rxs[i] * 20000.0;
    pcm[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  Result r;
  g_result = &r;
  auto rx = std::make_unique<Modem110A>();
  rx->SetRxByteCallback(OnByte);
  rx->SetStatusCallback(OnStatus);
  rx->EnableRx();
  for (size_t i = 0; i < pcm.size(); i += 252)
    rx->RxSamples(&pcm[i], static_cast<int>(std::min<size_t>(252, pcm.size() - i)));
  r.rxMode = rx->RxMode();
  g_result = nullptr;
  return r;
}

inline Result RunPipeline(int mode, const std::vector<uint8_t> &msg, const Channel &ch,
                          double leadS = 0.5, double tailS = -1.0) {
  return RunPipelineWith(
      mode, msg, [&ch](const std::vector<float> &x, double p) { return ApplyChannel(x, ch, p); },
      leadS, tailS);
}

inline std::vector<uint8_t> Pattern(int n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = static_cast<uint8_t>(rng() & 0xFF);
  return v;
}

// Byte errors over the message (missing bytes count as errors).
inline int ByteErrors(const std::vector<uint8_t> &sent, const std::vector<uint8_t> &got) {
  int e = 0;
  for (size_t i = 0; i < sent.size(); ++i) e += (i >= got.size() || got[i] != sent[i]);
  return e;
}
inline int BitErrors(const std::vector<uint8_t> &sent, const std::vector<uint8_t> &got) {
  int e = 0;
  for (size_t i = 0; i < sent.size(); ++i)
    e += i >= got.size() ? 8 : __builtin_popcount(sent[i] ^ got[i]);
  return e;
}

// One transmission through the channel simulator's model at the sound
// card's 9600 Hz, as 16-bit samples at about -20 dBFS (the radio's AGC), into
// a fresh receiver through RxSamples. Safe to run on several threads at once.
struct Trial {
  long bits = 0;    // message bits sent
  long errors = 0;  // bits wrong or never received
  int syncs = 0;
  int lost = 0;
  std::vector<float> offsets;
  bool whole = false;  // every byte of the message came out
  long clipped = 0;    // 16-bit samples the receiving card would have clipped
};

namespace trial_detail {
inline thread_local Trial *t_trial = nullptr;
inline thread_local std::vector<uint8_t> *t_bytes = nullptr;
inline void OnByte(int b) {
  if (t_bytes) t_bytes->push_back(static_cast<uint8_t>(b));
}
inline void OnStatus(int code, const void *arg) {
  if (!t_trial) return;
  if (code == M110A_STATUS_RX_SYNC) ++t_trial->syncs;
  if (code == M110A_STATUS_RX_LOST) ++t_trial->lost;
  if (code == M110A_STATUS_FREQ_OFFSET)
    t_trial->offsets.push_back(*static_cast<const float *>(arg));
}
}  // namespace trial_detail

inline Trial RunTrial(int mode, ChannelParams cp, int bytes, unsigned seed, double leadS = 0.5,
                      double tailS = -1.0) {
  using trial_detail::t_bytes;
  using trial_detail::t_trial;
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  if (tailS < 0) tailS = mi->preambleFrames == 24 ? 6.0 : 2.0;
  auto msg = Pattern(bytes, seed * 2654435761u + 17u);
  std::vector<float> sig;
  {
    auto tx = std::make_unique<Modem110A>();
    tx->SetTxBlockSize(4000);
    tx->EnableTx();
    tx->SetTxMode(mode);
    sig = TransmitAll(*tx, msg);
  }
  const size_t lead = static_cast<size_t>(leadS * 9600), tail = static_cast<size_t>(tailS * 9600);
  cp.rate = 9600;
  cp.refPower = Power(sig);
  cp.seed = seed;
  ChannelModel model(cp);
  std::vector<double> y(lead + sig.size() + tail);
  double p = 0.0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double x = i >= lead && i < lead + sig.size() ? sig[i - lead] : 0.0;
    y[i] = model.Process(x);
    p += y[i] * y[i];
  }
  const double gain = 3277.0 / std::sqrt(p / y.size() + 1e-30);
  std::vector<int16_t> pcm(y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double v = std::lround(y[i] * gain);
    pcm[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  Trial t;
  std::vector<uint8_t> got;
  t_trial = &t;
  t_bytes = &got;
  {
    auto rx = std::make_unique<Modem110A>();
    rx->SetRxByteCallback(trial_detail::OnByte);
    rx->SetStatusCallback(trial_detail::OnStatus);
    rx->EnableRx();
    for (size_t i = 0; i < pcm.size(); i += 480)
      rx->RxSamples(&pcm[i], static_cast<int>(std::min<size_t>(480, pcm.size() - i)));
  }
  t_trial = nullptr;
  t_bytes = nullptr;
  t.bits = 8L * bytes;
  t.errors = BitErrors(msg, got);
  t.whole = got.size() >= msg.size();
  return t;
}

// One transmission along the station's own path: the modem's 9600 Hz blocks
// through the sound card's interpolator to 16-bit samples at 48 kHz, the
// channel simulator's model at 48 kHz with white noise over the whole band,
// 16-bit samples at the receiving card (scaled to about -20 dBFS, as a radio's
// AGC holds them), the card's input decimator in its 1260-sample blocks, and a
// fresh receiver. Safe to run on several threads at once.
inline Trial RunStationTrial(int mode, ChannelParams cp, int bytes, unsigned seed,
                             double leadS = 0.5, double tailS = -1.0) {
  using trial_detail::t_bytes;
  using trial_detail::t_trial;
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  if (tailS < 0) tailS = mi->preambleFrames == 24 ? 6.0 : 2.0;
  auto msg = Pattern(bytes, seed * 2654435761u + 17u);
  std::vector<int16_t> air;
  {
    auto tx = std::make_unique<Modem110A>();
    tx->SetTxBlockSize(4000);
    tx->EnableTx();
    tx->SetTxMode(mode);
    Interpolator interp;
    std::vector<float> up(5 * 4000);
    if (tx->TransmitStart(msg.data(), bytes)) {
      for (int guard = 0; guard < 100000; ++guard) {
        tx->TxRunStep();
        while (float *b = tx->TakeTxBlock()) {
          interp.Run(b, up.data(), 4000);
          tx->FreeTxBlock(b);
          for (float v : up) air.push_back(Audio_FloatToPcm16(v));
        }
        if (tx->TxState() == M110A_TX_IDLE) break;
      }
    }
  }
  double sp = 0.0;
  long busy = 0;
  for (int16_t v : air)
    if (v != 0) {
      sp += (v / 32768.0) * (v / 32768.0);
      ++busy;
    }
  const size_t lead = static_cast<size_t>(leadS * 48000), tail = static_cast<size_t>(tailS * 48000);
  cp.rate = 48000;
  cp.bandLimitedNoise = false;
  cp.refPower = busy ? sp / busy : 1.0;
  cp.seed = seed;
  ChannelModel model(cp);
  std::vector<double> y(lead + air.size() + tail);
  double p = 0.0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double x = i >= lead && i < lead + air.size() ? air[i - lead] / 32768.0 : 0.0;
    y[i] = model.Process(x);
    p += y[i] * y[i];
  }
  Trial t;
  const double gain = 3277.0 / std::sqrt(p / y.size() + 1e-30);
  std::vector<int16_t> pcm(y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double v = std::lround(y[i] * gain);
    if (v > 32767 || v < -32768) ++t.clipped;
    pcm[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  std::vector<uint8_t> got;
  t_trial = &t;
  t_bytes = &got;
  {
    auto rx = std::make_unique<Modem110A>();
    rx->SetRxByteCallback(trial_detail::OnByte);
    rx->SetStatusCallback(trial_detail::OnStatus);
    rx->EnableRx();
    InputDecimator decimator;
    int16_t d8[1260], d96[1260];
    for (size_t i = 0; i + 1260 <= pcm.size(); i += 1260) {
      int n8 = 0, n96 = 0;
      decimator.Run(&pcm[i], 1260, d8, &n8, d96, &n96);
      rx->RxSamples(d96, n96);
    }
  }
  t_trial = nullptr;
  t_bytes = nullptr;
  t.bits = 8L * bytes;
  t.errors = BitErrors(msg, got);
  t.whole = got.size() >= msg.size();
  return t;
}

}  // namespace m110a_test
