#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <thread>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/folders.h"
#include "ui/frame/main_frame_window.h"
#include "ui/frame/tune_bar.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

namespace {

constexpr QRgb kBlack = 0xff000000, kRed = 0xffff0000, kGreen = 0xff00ff00, kYellow = 0xffffff00,
               kOrange = 0xffff8000;
constexpr int W = kTuneDisplayWidth, H = kTuneDisplayHeight;  // 192 x 54

QFont PlainFont() {
  UiTestApp();
  QFont f("DejaVu Sans", 8);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

QImage Render(const TuneInputs &in, bool sync, int argument = 1) {
  UiTestApp();
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(0xff808080);  // grey: every pixel must be drawn over
  QPainter p(&image);
  p.setFont(PlainFont());
  TuneBar_Draw(p, W, H, in, sync, argument);
  p.end();
  return image;
}

// Pixels of that colour in the rectangle [x0, x1) x [y0, y1).
int Count(const QImage &im, QRgb colour, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += im.pixel(x, y) == colour;
  return n;
}

// The bounding box of every pixel that is not black.
QRect Drawn(const QImage &im) {
  QRect box;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (im.pixel(x, y) != kBlack) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TuneBar, ToneHeightsFollowTheDecibelScale) {
  EXPECT_EQ(TuneBar_ToneHeight(1.0f, 54), 50);    // 20 log10(1) + 50
  EXPECT_EQ(TuneBar_ToneHeight(10.0f, 54), 54);   // 70, held to the area
  EXPECT_EQ(TuneBar_ToneHeight(0.1f, 54), 30);    // -20 + 50
  EXPECT_EQ(TuneBar_ToneHeight(0.0035f, 54), 0);  // -49.12 + 50 = 0.88
  EXPECT_EQ(TuneBar_ToneHeight(0.004f, 54), 2);   // -47.96 + 50 = 2.04
  EXPECT_EQ(TuneBar_ToneHeight(0.0f, 54), 0);
  EXPECT_EQ(TuneBar_ToneHeight(-1.0f, 54), 0);
  EXPECT_EQ(TuneBar_ToneHeight(1.0f, 40), 40);
}

TEST(TuneBar, TonesWithWordSyncColourTheDataBins) {
  TuneInputs in;
  for (int b = 1; b <= 27; ++b) in.tones[b] = 1.0f;  // 50 pixels each
  in.wordSync = true;
  const QImage im = Render(in, false);
  EXPECT_EQ(Count(im, 0xff808080), 0);
  // Bin b covers x (b-1)*7 .. b*7-1; its black outline leaves the inside
  // x (b-1)*7+1 .. (b-1)*7+5 and y from 54-50+1 = 5 to 54-1-2 = 51.
  for (int b = 1; b <= 27; ++b) {
    SCOPED_TRACE(b);
    const int left = (b - 1) * 7;
    QRgb fill = kGreen;
    if (b < 6 || b > 20) fill = kYellow;
    else if (b % 2 == 0) fill = kRed;
    EXPECT_EQ(Count(im, fill, left + 1, 5, left + 6, 52), 5 * 47);
    EXPECT_EQ(im.pixel(left, 30), kBlack);      // outline
    EXPECT_EQ(im.pixel(left + 6, 30), kBlack);  // outline
    EXPECT_EQ(im.pixel(left + 3, 4), kBlack);   // outline top
    EXPECT_EQ(im.pixel(left + 3, 52), kBlack);  // outline bottom
    EXPECT_EQ(im.pixel(left + 3, 53), kBlack);  // below the bar
    EXPECT_EQ(im.pixel(left + 3, 3), kBlack);   // above the bar
  }
  // Right of bin 27 (x 189 and on) nothing is drawn.
  EXPECT_EQ(Count(im, kBlack, 189, 0, W, H), 3 * H);
  // Without word sync the even bins 6..20 are green as well.
  in.wordSync = false;
  const QImage quiet = Render(in, false);
  EXPECT_EQ(Count(quiet, kRed), 0);
  EXPECT_EQ(Count(quiet, kGreen), 15 * 5 * 47);
  EXPECT_EQ(Count(quiet, kYellow), 12 * 5 * 47);
}

TEST(TuneBar, ToneBarsGrowWithTheirLevel) {
  TuneInputs in;
  in.tones[1] = 0.1f;    // 30 pixels: inside y 25..51
  in.tones[2] = 0.002f;  // no bar
  in.tones[3] = 100.0f;  // 90, held to 54: inside y 1..51
  const QImage im = Render(in, false);
  EXPECT_EQ(Count(im, kYellow, 0, 0, 7, H), 5 * 27);
  EXPECT_EQ(im.pixel(3, 25), kYellow);
  EXPECT_EQ(im.pixel(3, 24), kBlack);
  EXPECT_EQ(Count(im, kYellow, 7, 0, 14, H), 0);
  EXPECT_EQ(Count(im, kYellow, 14, 0, 21, H), 5 * 51);
  EXPECT_EQ(im.pixel(17, 0), kBlack);
  EXPECT_EQ(im.pixel(17, 1), kYellow);
  EXPECT_EQ(Drawn(im), QRect(1, 1, 19, 51));
}

TEST(TuneBar, SyncViewDrawsTheTimingCurveAndThePhaseMarker) {
  TuneInputs in;
  for (float &v : in.phases) v = 2.0f;
  in.phases[10] = 2.5f;  // (2.5 / 2 - 1) x 100 = 25 pixels up, at x 30
  in.phase = 40;         // marker x 120..122
  const QImage im = Render(in, true);
  EXPECT_EQ(Count(im, 0xff808080), 0);
  EXPECT_EQ(Count(im, kGreen, 120, 0, 123, H), 3 * H);
  EXPECT_EQ(Count(im, kGreen), 3 * H);
  // The curve's peak is the point (30, 54 - 25); the rest lies on the
  // bottom edge, just outside the area.
  EXPECT_EQ(im.pixel(30, 29), kYellow);
  EXPECT_EQ(Count(im, kYellow, 0, 0, W, 29), 0);
  const QRect curve = [&] {
    QRect box;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (im.pixel(x, y) == kYellow) box |= QRect(x, y, 1, 1);
    return box;
  }();
  EXPECT_EQ(curve.top(), 29);
  EXPECT_GE(curve.left(), 27);
  EXPECT_LE(curve.right(), 33);
  EXPECT_EQ(curve.bottom(), H - 1);
  // With word sync: an orange curve and a red marker.
  in.wordSync = true;
  const QImage locked = Render(in, true);
  EXPECT_EQ(Count(locked, kYellow), 0);
  EXPECT_EQ(locked.pixel(30, 29), kOrange);
  EXPECT_EQ(Count(locked, kRed, 120, 0, 123, H), 3 * H);
  EXPECT_EQ(Count(locked, kRed), 3 * H);
}

TEST(TuneBar, FlatTimingShowsOnlyTheMarker) {
  TuneInputs in;
  for (float &v : in.phases) v = 0.5f;
  in.phase = 0;
  const QImage im = Render(in, true);
  EXPECT_EQ(Drawn(im), QRect(0, 0, 3, H));
  // No positive level at all: every point on the bottom edge as well.
  for (float &v : in.phases) v = 0.0f;
  in.phase = 63;
  EXPECT_EQ(Drawn(Render(in, true)), QRect(189, 0, 3, H));
}

TEST(TuneBar, AnotherArgumentLeavesTheReceiveDisplayBlack) {
  TuneInputs in;
  for (int b = 1; b <= 27; ++b) in.tones[b] = 1.0f;
  EXPECT_TRUE(Drawn(Render(in, false, 0)).isEmpty());
  EXPECT_TRUE(Drawn(Render(in, true, 2)).isEmpty());
}

TEST(TuneBar, KeyedWithoutTunerShowsTransmittingAtAQuarterAndAThird) {
  TuneInputs in;
  in.keyed = true;
  for (int b = 1; b <= 27; ++b) in.tones[b] = 1.0f;  // not drawn while keyed
  const QImage im = Render(in, false, 0);
  const QFontMetrics fm(PlainFont());
  const QRect red = Drawn(im);
  ASSERT_FALSE(red.isEmpty());
  EXPECT_EQ(Count(im, kRed), Count(im, kRed) + Count(im, kYellow) + Count(im, kGreen));
  EXPECT_GT(Count(im, kRed), 40);
  // Text at (48, 18): 192 / 4 and 54 / 3.
  EXPECT_GE(red.left(), 48);
  EXPECT_LE(red.left(), 48 + 3);
  EXPECT_GE(red.top(), 18);
  EXPECT_LE(red.bottom(), 18 + fm.height());
  EXPECT_LE(red.right(), 48 + fm.horizontalAdvance("TRANSMITTING"));
}

TEST(TuneBar, KeyedWithTunerShowsThreeLines) {
  EXPECT_EQ(TuneBar_ForwardLine(12.34f, 0.46f), "FWD: 12.3 REV: 0.5");
  EXPECT_EQ(TuneBar_ForwardLine(100.0f, 0.0f), "FWD: 100.0 REV: 0.0");
  EXPECT_EQ(TuneBar_SwrLine(1.26f), "SWR 1.3");
  TuneInputs in;
  in.keyed = true;
  in.tunerEnabled = true;
  in.forward = 12.34f;
  in.reflected = 0.46f;
  in.swr = 1.26f;
  const QImage im = Render(in, false);
  const int line = QFontMetrics(PlainFont()).height();
  ASSERT_LT(5 + 3 * line, H);
  // "TRANSMITTING" in red from (10, 5); both reading lines yellow below it.
  EXPECT_GT(Count(im, kRed, 10, 5, W, 5 + line), 40);
  EXPECT_EQ(Count(im, kRed, 0, 5 + line, W, H), 0);
  EXPECT_EQ(Count(im, kYellow, 0, 0, W, 5 + line), 0);
  EXPECT_GT(Count(im, kYellow, 10, 5 + line, W, 5 + 2 * line), 40);
  EXPECT_GT(Count(im, kYellow, 10, 5 + 2 * line, W, 5 + 3 * line), 20);
  EXPECT_EQ(Count(im, kRed, 0, 0, 10, H) + Count(im, kYellow, 0, 0, 10, H), 0);
  EXPECT_EQ(Count(im, kRed, 0, 0, W, 5), 0);
}

// ---- In the main window ----

TuneInputs g_scripted;
void Scripted(TuneInputs *in) { *in = g_scripted; }

class TuneBarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_ui_tunebar_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
    g_scripted = TuneInputs{};
    TuneBar_SetInputSourceForTest(Scripted);
  }
  void TearDown() override {
    TuneBar_SetInputSourceForTest(nullptr);
    Notify_SetPort(nullptr);
    Db_ResetForTest();
    Display_ResetForTest();
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string before_, dir_;
};

TEST_F(TuneBarWindow, ManyRefreshPostsMakeOneRepaint) {
  CMainFrame frame;
  QtPort port(&frame);
  Notify_SetPort(&port);
  ASSERT_TRUE(frame.OnCreate());
  frame.show();
  TuneDisplay *display = frame.GetTuneDisplay();
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(fw::TestDriver::PumpUntil([&] { return display->PaintCount() > 0; }));
  // The window's first paints are over once 300 ms pass without one.
  for (int settled = -1, round = 0; settled != display->PaintCount() && round < 10; ++round) {
    settled = display->PaintCount();
    fw::TestDriver::PumpUntil([] { return false; }, 300);
  }
  const int paints = display->PaintCount();
  const int refreshes = frame.TuneRefreshCount();
  // An audio thread posting after every block, faster than the GUI runs.
  std::thread audio([] {
    for (int i = 0; i < 500; ++i) Status_PostMeterUpdate(1);
  });
  audio.join();
  fw::TestDriver::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(frame.TuneRefreshCount(), refreshes + 1);
  EXPECT_EQ(display->PaintCount(), paints + 1);
  // Once handled, the next post is taken again.
  Status_PostMeterUpdate(1);
  ASSERT_TRUE(fw::TestDriver::PumpUntil([&] { return display->PaintCount() == paints + 2; }));
  EXPECT_EQ(frame.TuneRefreshCount(), refreshes + 2);
}

TEST_F(TuneBarWindow, TheDisplayDrawsTheScriptedLevelsInsideItsBorder) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  TuneDisplay *display = frame.GetTuneDisplay();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->contentsRect().size(), QSize(W, H));
  EXPECT_EQ(frame.Bar(IDD_TUNE_BAR)->Ctl().Check(IDC_TONES), 1);
  for (int b = 1; b <= 27; ++b) g_scripted.tones[b] = 1.0f;
  const QImage tones = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint o = display->contentsRect().topLeft();
  EXPECT_EQ(tones.pixel(o.x() + 3, o.y() + 30), kYellow);       // bin 1
  EXPECT_EQ(tones.pixel(o.x() + 7 * 6 + 3, o.y() + 30), kGreen);  // bin 7
  EXPECT_EQ(tones.pixel(o.x() + 3, o.y() + 2), kBlack);
  // Choosing Sync switches the view.
  frame.Bar(IDD_TUNE_BAR)->Ctl().Click(IDC_SYNC);
  g_scripted.phase = 10;
  const QImage sync = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(sync.pixel(o.x() + 31, o.y() + 2), kGreen);
  EXPECT_EQ(sync.pixel(o.x() + 3, o.y() + 30), kBlack);
}

}  // namespace
#endif
