// Pictures of the start-up dialogs for the gallery.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <filesystem>

#include "core/display/display.h"
#include "platform/folders.h"
#include "station/app_main.h"
#include "station/engine.h"
#include "ui/app/ale_app.h"
#include "ui/app/app_dialogs.h"
#include "ui/frame/data_bar.h"
#include "ui/frame/main_frame_window.h"
#include "ui/frame/tune_bar.h"

namespace {

TEST(GalleryApp, AboutBox) {
  UiTestApp();
  App_RegisterDialogs();
  gallery::ShootDialog("about", IDD_ABOUTBOX);
}

TEST(GalleryApp, OwnAddressPrompt) {
  UiTestApp();
  App_RegisterDialogs();
  gallery::ShootDialog("own-address", IDD_OWN_ADDRESS,
                       [](fw::Dialog &d) { fw::TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1ABC"); });
}

// True for this one step name and false for any other. The match is on the exact text, so the name
// has to stay the same as the one the engine passes to its hook.
bool OnlyThePrompt(const char *step) { return std::strcmp(step, "Engine_PromptOwnAddress") == 0; }

// A receiving station in word sync: the tone bins of an ALE word.
void Receiving(TuneInputs *in) {
  *in = TuneInputs{};
  in->wordSync = true;
  // A low, uneven floor: b % 5 runs from 0 to 4, so the values lie between 0.02 and 0.06, for
  // example 0.04 for bin 7. Bin 0 is left at zero.
  for (int b = 1; b <= 27; ++b) in->tones[b] = 0.02f + 0.01f * static_cast<float>(b % 5);
  // Four bins stand out at 0.8. This has to follow the loop above, which would write the floor
  // over them.
  for (int b : {8, 9, 14, 15}) in->tones[b] = 0.8f;
}

// The main window after a first start: both bars, the status and the views.
TEST(GalleryApp, MainWindow) {
  gallery::ShootScene(
      "main-window",
      [](const gallery::Grab &grab) {
        char pattern[] = "/tmp/kestrel_ui_gallery_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The folder is changed before the program starts, so the files it writes land in the
        // temporary folder.
        ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
        // The hook and the input source have to be in place before App_InitInstance, which runs
        // the start-up steps.
        Engine_SetStepHook(OnlyThePrompt);
        TuneBar_SetInputSourceForTest(Receiving);
        {
          // The inner block destroys the port, the window and the driver before the input source
          // is taken away and the folder is deleted.
          fw::TestDriver driver;
          // Registered ahead of the start because the prompt opens inside App_InitInstance, and
          // nothing after that call could answer it.
          driver.OnDialog(IDD_OWN_ADDRESS, [](fw::Dialog &d) {
            fw::TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1ABC");
            fw::TestDriver::PressOk(d);
          });
          CMainFrame frame;
          QtPort port(&frame);
          ASSERT_TRUE(App_InitInstance(&frame, &port, 0, nullptr));
          Display_SetStatusTexts("CHN 01 USB", "SCANNING   ");
          Display_ShowRx();
          Status_PostModemText("", "MIL-STD-188-110A");
          Status_PostAleModeText("NORMAL");
          fw::Controls &data = frame.Bar(IDD_DATA_BAR)->Ctl();
          data.SetText(IDC_DATA_ADDRESS, "W9XYZ");
          data.SetText(IDC_DATA_TEXT, "QSL VIA BUREAU");
          // The condition is never true, so the event loop runs for the whole time given and the
          // posted texts and timers get their turn before the grab.
          fw::TestDriver::PumpUntil([] { return false; }, 600);
          grab(&frame);
          // The port is a local object. The pointer to it is cleared while it still exists, so
          // that no later notice goes to a destroyed port.
          Notify_SetPort(nullptr);
        }
        TuneBar_SetInputSourceForTest(nullptr);
        std::filesystem::remove_all(pattern);
      },
      gallery::Limits{900, 600, 8});
}

// A timing curve with its peak at point 20 and the phase marker on it.
void Timing(TuneInputs *in) {
  *in = TuneInputs{};
  in->wordSync = true;
  for (int i = 0; i < kPhasePoints; ++i) {
    const int d = i > 20 ? i - 20 : 20 - i;
    // The curve falls off evenly on both sides: 1.45 at point 20 where d is 0, and 1.2 at points
    // 15 and 25, where 0.05 * 25 makes the divisor 2.25.
    in->phases[i] = 1.0f + 0.45f / (1.0f + 0.05f * static_cast<float>(d * d));
  }
  in->phase = 20;
}
void Transmitting(TuneInputs *in) {
  *in = TuneInputs{};
  in->keyed = true;
  in->tunerEnabled = true;
  in->forward = 98.6f;
  in->reflected = 2.1f;
  // The ratio fits the two powers: the root of 2.1 / 98.6 is about 0.146, and 1.146 / 0.854 gives
  // about 1.34.
  in->swr = 1.34f;
}

// The tuning bar on its own in the Sync view and while transmitting.
void ShootTuningBar(const char *name, void (*inputs)(TuneInputs *), bool sync) {
  // The scene captures the arguments by reference, so it has to run before this function returns.
  gallery::ShootScene(
      name,
      [&](const gallery::Grab &grab) {
        char pattern[] = "/tmp/kestrel_ui_gallery_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
        TuneBar_SetInputSourceForTest(inputs);
        {
          CMainFrame frame;
          // Only the window is created, without the application start, so no address prompt
          // appears and none has to be answered.
          ASSERT_TRUE(frame.OnCreate());
          // The view is switched before the window is shown and pumped, which gives the bar time
          // to draw it.
          if (sync) frame.Bar(IDD_TUNE_BAR)->Ctl().Click(IDC_SYNC);
          frame.show();
          fw::TestDriver::PumpUntil([] { return false; }, 300);
          grab(frame.Bar(IDD_TUNE_BAR));
        }
        TuneBar_SetInputSourceForTest(nullptr);
        std::filesystem::remove_all(pattern);
      },
      gallery::Limits{800, 56, 8});
}

TEST(GalleryApp, TuningBarSyncView) { ShootTuningBar("tuning-bar-sync", Timing, true); }
TEST(GalleryApp, TuningBarTransmitting) { ShootTuningBar("tuning-bar-transmitting", Transmitting, false); }

// The check itself: a flat or tiny image is refused, a drawn one passes.
TEST(GalleryApp, CheckRefusesBlankAndTinyPictures) {
  gallery::Limits limits;
  QImage flat(200, 100, QImage::Format_RGB32);
  flat.fill(Qt::white);
  EXPECT_EQ(gallery::PictureFault(flat, limits), "only 1 colours");
  EXPECT_EQ(gallery::PictureFault(QImage(), limits), "no picture");
  QImage tiny(30, 100, QImage::Format_RGB32);
  tiny.fill(Qt::white);
  // This image is also plain white, so the answer shows that the size is judged before the
  // colours.
  EXPECT_EQ(gallery::PictureFault(tiny, limits), "too small: 30x100");
  // Twelve bands of different grey: twelve colours, more than the eight asked.
  QImage drawn(200, 100, QImage::Format_RGB32);
  QPainter p(&drawn);
  for (int i = 0; i < 12; ++i) p.fillRect(i * 16, 0, 16, 100, QColor(i * 20, i * 20, i * 20));
  // The twelve bands cover 12 * 16 = 192 pixels and this strip the last 8. It is black like the
  // first band and so adds no thirteenth colour.
  p.fillRect(192, 0, 8, 100, QColor(0, 0, 0));
  // Painting has to end before the image is read.
  p.end();
  EXPECT_EQ(gallery::PictureFault(drawn, limits), "");
}

}  // namespace
#endif
