/*
 * Paints the tuning bar from a snapshot of the station's state. A repaint first copies the inputs
 * into a TuneInputs through a replaceable reader, then TuneBar_Draw picks one picture from that
 * copy, so the drawing helpers never touch the station themselves. Refresh only stores an argument
 * and schedules the repaint; paintEvent uses the argument once and sets it back to 1. Formatting
 * and bar heights are separate functions that need no painter.
 */
#include "ui/frame/tune_bar.h"

#ifdef KESTREL_HAVE_QT
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/fsk8.h"
#include "core/db/db.h"
#include "radio/atu.h"
#include "radio/radio.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 128, 0);

void ReadStation(TuneInputs *in) {
  in->keyed = Radio_IsPttOn() == 1;
  in->tunerEnabled = Db_GetConfig()->tunerEnabled != 0;
  // Only the keyed display with the tuner enabled shows the meter readings; otherwise the three
  // fields keep the values the caller gave them.
  if (in->keyed && in->tunerEnabled) {
    int valid = 0;
    Atu_GetMeterReadings(&in->forward, &in->reflected, &in->swr, &valid);
  }
  // Written by the audio thread without a lock: a drawing may mix two blocks.
  in->wordSync = FskDemod_HasWordSync() != 0;
  const std::atomic<float> *tones = FskDemod_GetToneLevels();
  // Relaxed loads make each value whole but set no order between them, which is enough for a
  // picture that is soon redrawn.
  for (int i = 0; i < 32; ++i) in->tones[i] = tones[i].load(std::memory_order_relaxed);
  const std::atomic<float> *phases = FskDemod_GetPhaseLevels();
  for (int i = 0; i < kPhasePoints; ++i) in->phases[i] = phases[i].load(std::memory_order_relaxed);
  in->phase = FskDemod_GetSymbolPhase();
}
void (*g_read)(TuneInputs *) = ReadStation;

// A rectangle as the classic drawing call makes it: right and bottom edges
// excluded, a one-pixel black outline, the inside filled.
void OutlinedRect(QPainter &p, int left, int top, int right, int bottom, const QColor &fill) {
  if (right - left < 1 || bottom - top < 1) return;
  p.fillRect(QRect(left, top, right - left, bottom - top), kBlack);
  if (right - left > 2 && bottom - top > 2) p.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), fill);
}

void DrawText(QPainter &p, int x, int y, const QColor &colour, const std::string &text) {
  p.setPen(colour);
  // Qt places text by its baseline, so adding the ascent makes y the top of the line.
  p.drawText(x, y + p.fontMetrics().ascent(), QString::fromLatin1(text.c_str()));
}

void DrawTones(QPainter &p, int bottom, const TuneInputs &in) {
  for (int b = 1; b <= kToneBins; ++b) {
    QColor brush = kGreen;
    // The outer bins stay yellow even in word sync; only the even bins 6 to 20 turn red.
    if (b < 6 || b > 20) brush = kYellow;
    else if (b % 2 == 0 && in.wordSync) brush = kRed;
    const int h = TuneBar_ToneHeight(in.tones[b], bottom);
    // The bar covers h - 1 rows, so heights 0 and 1 draw nothing and height 2 gives a single black
    // row.
    OutlinedRect(p, (b - 1) * kToneBinWidth, bottom - h, b * kToneBinWidth, bottom - 1, brush);
  }
}

void DrawTiming(QPainter &p, int width, int height, const TuneInputs &in) {
  const int bottom = height;
  float least = in.phases[0];
  for (float v : in.phases) least = std::min(least, v);
  QPolygon curve;
  for (int i = 0; i < kPhasePoints; ++i) {
    int y = 0;
    // Heights are percent above the lowest point, one pixel each: with a least of 2.0, a point of
    // 2.5 rises 25 pixels. A least of zero or below would spoil the division, so all heights are
    // then 0.
    if (least > 0) y = static_cast<int>(std::clamp((in.phases[i] / least - 1.0f) * 100.0f, 0.0f, float(bottom)));
    curve << QPoint(kPhaseStep * i, bottom - y);
  }
  QPen pen(in.wordSync ? kOrange : kYellow);
  pen.setWidth(0);  // one pixel whatever the scale
  p.setPen(pen);
  p.drawPolyline(curve);
  // Clamping keeps the three-pixel marker on the curve's scale: phase 63 starts at x = 189 and
  // ends at 191.
  const int phase = std::clamp(in.phase, 0, kPhasePoints - 1);
  p.fillRect(QRect(kPhaseStep * phase, 0, 3, height), in.wordSync ? kRed : kGreen);
  (void)width;
}

}  // namespace

void TuneBar_ReadInputs(TuneInputs *in) { g_read(in); }
void TuneBar_SetInputSourceForTest(void (*read)(TuneInputs *)) { g_read = read != nullptr ? read : ReadStation; }

std::string TuneBar_ForwardLine(float forward, float reflected) {
  char line[64];
  // snprintf cuts an overlong line to fit the buffer and still terminates it.
  std::snprintf(line, sizeof line, "FWD: %.1f REV: %.1f", forward, reflected);
  return line;
}

std::string TuneBar_SwrLine(float swr) {
  char line[32];
  std::snprintf(line, sizeof line, "SWR %.1f", swr);
  return line;
}

int TuneBar_ToneHeight(float level, int bottom) {
  // Written as a negation so that NaN is caught along with zero and negative levels, before the
  // logarithm.
  if (!(level > 0)) return 0;
  // Level 1.0 gives 50 and 0.1 gives 30; level 10 gives 70, which the clamp cuts to 54 in an area
  // 54 high.
  const double h = std::trunc(20.0 * std::log10(static_cast<double>(level)) + 50.0);
  return static_cast<int>(std::clamp(h, 0.0, static_cast<double>(bottom)));
}

void TuneBar_Draw(QPainter &p, int width, int height, const TuneInputs &in, bool syncView, int argument) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.fillRect(QRect(0, 0, width, height), kBlack);
  if (in.keyed) {
    if (in.tunerEnabled) {
      const int line = p.fontMetrics().height();
      DrawText(p, 10, 5, kRed, "TRANSMITTING");
      DrawText(p, 10, 5 + line, kYellow, TuneBar_ForwardLine(in.forward, in.reflected));
      DrawText(p, 10, 5 + 2 * line, kYellow, TuneBar_SwrLine(in.swr));
    } else {
      DrawText(p, width / 4, height / 3, kRed, "TRANSMITTING");
    }
    // Returning here, before the argument is tested, shows the transmit display whatever the
    // argument is.
    return;
  }
  if (argument != 1) return;
  if (syncView) DrawTiming(p, width, height, in);
  else DrawTones(p, height, in);
}

TuneDisplay::TuneDisplay(QWidget *parent, std::function<bool()> syncView)
    : QFrame(parent), syncView_(std::move(syncView)) {
  setObjectName(QString::number(IDC_TUNE_DISPLAY));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  // The extra 4 leaves the full drawing area inside the two-pixel border on each side.
  setFixedSize(kTuneDisplayWidth + 4, kTuneDisplayHeight + 4);
  // Text drawn without smoothing keeps its colours exact on the black.
  QFont f = font();
  f.setStyleStrategy(QFont::NoAntialias);
  setFont(f);
}

void TuneDisplay::Refresh(int argument) {
  argument_ = argument;
  // Qt may merge several updates into one paint, in which case the last argument stored wins.
  update();
}

void TuneDisplay::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  ++paints_;
  TuneInputs in;
  TuneBar_ReadInputs(&in);
  const QRect area = contentsRect();
  QPainter p(this);
  p.setClipRect(area);
  // Moves the origin inside the border, since TuneBar_Draw works from 0, 0.
  p.translate(area.topLeft());
  // An empty syncView_ counts as false; calling it would throw.
  TuneBar_Draw(p, area.width(), area.height(), in, syncView_ && syncView_(), argument_);
  // A repaint the window system asks for draws the live display.
  argument_ = 1;
}
#endif
