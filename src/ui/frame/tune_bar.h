// The drawing area of the tuning bar: the ALE tone bins or the symbol-timing
// curve while receiving, "TRANSMITTING" and the tuner's readings while
// keyed. The audio thread asks for a redraw after every block; the frame
// lets at most one such request wait, and all drawing is done in paintEvent.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QFrame>

#include <functional>
#include <string>

class QPainter;

constexpr int IDC_TUNE_DISPLAY = 1206;
// The drawing area inside its sunken border.
constexpr int kTuneDisplayWidth = 192, kTuneDisplayHeight = 54;
constexpr int kToneBins = 27;      // bins 1..27 of the tone-level table
constexpr int kToneBinWidth = 7;
constexpr int kPhasePoints = 64;
constexpr int kPhaseStep = 3;      // pixels between points of the timing curve

// What one drawing reads from the station.
struct TuneInputs {
  bool keyed = false;
  bool tunerEnabled = false;
  float forward = 0, reflected = 0, swr = 0;
  bool wordSync = false;
  float tones[32] = {};
  float phases[kPhasePoints] = {};
  int phase = 0;
};
void TuneBar_ReadInputs(TuneInputs *in);
// Tests script the inputs; null reads the station again.
void TuneBar_SetInputSourceForTest(void (*read)(TuneInputs *in));

// The three lines shown while keyed with the tuner enabled.
std::string TuneBar_ForwardLine(float forward, float reflected);  // "FWD: %.1f REV: %.1f"
std::string TuneBar_SwrLine(float swr);                          // "SWR %.1f"

// Bar height of a tone level: 20 log10(level) + 50, truncated, 0..bottom.
int TuneBar_ToneHeight(float level, int bottom);

// Draws the whole area (width x height, origin top left) with the painter's
// font. argument other than 1 leaves a receiving display black.
void TuneBar_Draw(QPainter &p, int width, int height, const TuneInputs &in, bool syncView, int argument);

class TuneDisplay : public QFrame {
 public:
  // syncView tells whether the Sync view is chosen.
  TuneDisplay(QWidget *parent, std::function<bool()> syncView);
  // Asks for a redraw with this argument (the message's wParam).
  void Refresh(int argument);
  int PaintCount() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::function<bool()> syncView_;
  int argument_ = 1;
  int paints_ = 0;
};
#endif
