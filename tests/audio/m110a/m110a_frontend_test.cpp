// Receive front end: tones through the mixer, channel filter and
// decimation, checked against their expected baseband frequency and level,
// and the matched-filter output against a direct convolution.
#include "audio/m110a/m110a_frontend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "audio/m110a/m110a_tables.h"

namespace {
using cf = std::complex<float>;

// Level (relative to the tone's amplitude) and phase step per output sample
// of a tone at hz after the front end, measured after its start-up.
void Tone(double hz, double *level, double *step) {
  M110AFrontEnd fe;
  const int n = 9600;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = static_cast<float>(0.5 * std::cos(2 * M_PI * hz * i / 9600.0 + 0.3));
  std::vector<cf> out(n / 2), srch(n / 2);
  fe.Process(x.data(), n, out.data(), srch.data());
  double p = 0.0;
  std::complex<double> rot(0, 0);
  for (int i = 200; i < n / 2; ++i) {
    p += std::norm(out[i]);
    rot += std::complex<double>(out[i]) * std::conj(std::complex<double>(out[i - 1]));
  }
  *level = std::sqrt(p / (n / 2 - 200)) / 0.5;
  *step = std::arg(rot);
}
}  // namespace

TEST(M110AFrontEnd, PassbandToneComesOutAtItsOffsetAndFullLevel) {
  // The signal's band with +-75 Hz of room: 1800 +- 1500 Hz passes flat.
  for (double off : {-1500.0, -600.0, 0.0, 75.0, 700.0, 1500.0}) {
    double level, step;
    Tone(1800.0 + off, &level, &step);
    EXPECT_NEAR(20 * std::log10(level), 0.0, 0.1) << off;
    EXPECT_NEAR(step, 2 * M_PI * off / 4800.0, 1e-3) << off;
  }
}

TEST(M110AFrontEnd, StopsOutsideTheBand) {
  // 2000 Hz and more above the carrier: 40 dB down (the stop band starts
  // 1950 Hz from the carrier).
  for (double hz : {3800.0, 4200.0, 4700.0}) {
    double level, step;
    Tone(hz, &level, &step);
    EXPECT_LT(20 * std::log10(level), -40.0) << hz;
  }
}

TEST(M110AFrontEnd, MatchedOutputIsTheChannelOutputThroughThePulse) {
  M110AFrontEnd fe;
  const int n = 2000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = static_cast<float>(std::sin(0.37 * i) + 0.5 * std::cos(1.1 * i));
  std::vector<cf> out(n / 2), srch(n / 2);
  fe.Process(x.data(), n / 2, out.data(), srch.data());
  fe.Process(x.data() + n / 2, n / 2, out.data() + n / 4, srch.data() + n / 4);  // blocks join
  for (int i = 30; i < n / 2; i += 37) {
    std::complex<double> want(0, 0);
    for (int k = 0; k < M110AFrontEnd::kMatchedTaps; ++k)
      want += static_cast<double>(kM110ATxFilter[2 * k + 1]) * std::complex<double>(out[i - k]);
    EXPECT_NEAR(std::abs(std::complex<double>(srch[i]) - want), 0.0, 1e-4) << i;
  }
}
