// The screenshot gallery: pictures of dialogs and windows taken on a virtual
// X display, written to <build>/gallery/<name>.png, each checked to be a real
// picture (the size of the widget, more than a few colours).
//
// Usage, in a test file of tests/ui (one file per dialog group, e.g.
// tests/ui/gallery_<group>_test.cpp):
//
//   #include "gallery.h"
//   #if KESTREL_GALLERY
//   TEST(GalleryCalls, CallDialog) {
//     UiTestApp();
//     App_RegisterDialogs();  // and/or XxxDialogs_Register()
//     gallery::ShootDialog("call-dialog", IDD_CALL, [](fw::Dialog &d) {
//       fw::TestDriver::SetText(d, IDC_CALL_ADDRESS, "K1ABC");  // fill, do not press OK
//     });
//   }
//   TEST(GalleryMain, Window) {
//     UiTestApp();
//     gallery::ShootScene("main-window", [](const gallery::Grab &grab) {
//       CMainFrame frame;  // build anything, then grab it while it lives
//       grab(&frame);
//     });
//   }
//   #endif
//
// How it works: the test body runs twice. Run by ctest (offscreen), each
// Shoot call starts a private Xvfb (it picks a free display itself, so
// parallel tests do not collide), runs this same test program in it with
// only this test selected and KESTREL_GALLERY_CHILD=<name>, waits, then loads
// the picture and checks it. In that child the Shoot call of that name builds
// the widget, lets it paint, and saves the grab; Shoot calls of other names
// do nothing there. So the code around a Shoot call runs in both processes:
// keep it to set-up. The child's output is kept in <build>/gallery/<name>.log.
//
// Only the release build takes pictures: the address-sanitizer build leaves
// the gallery out (the X libraries are not instrumented), so wrap gallery
// tests in `#if KESTREL_GALLERY`. A missing Xvfb skips the test (fails it
// under KESTREL_REQUIRE_TOOLS=1). Names: letters, digits, '-' and '_'.
#pragma once
#if defined(KESTREL_HAVE_QT) && !defined(__SANITIZE_ADDRESS__)
#define KESTREL_GALLERY 1
#else
#define KESTREL_GALLERY 0
#endif

#if KESTREL_GALLERY
#include <functional>
#include <string>

#include "ui/fw/dialog.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

class QImage;
class QWidget;

namespace gallery {

// Grabs a live widget (shown first if it is not visible) into the picture.
using Grab = std::function<void(QWidget *)>;

struct Limits {
  int minWidth = 40;
  int minHeight = 20;
  int minColours = 8;  // distinct colours on a 3-pixel grid
};

// Opens the dialog registered under resourceId modally (as the program does),
// runs fill on it inside its loop, grabs it and closes it with Cancel. The
// picture must have the dialog's own size.
void ShootDialog(const std::string &name, int resourceId, const std::function<void(fw::Dialog &)> &fill = {},
                 Limits limits = {});

// Runs scene, which builds whatever it likes and calls grab(widget) once
// while the widget lives.
void ShootScene(const std::string &name, const std::function<void(const Grab &)> &scene, Limits limits = {});

// Why an image is no real picture (too small, too few colours), or "".
std::string PictureFault(const QImage &image, const Limits &limits);

// Where the picture of that name goes.
std::string PicturePath(const std::string &name);

}  // namespace gallery
#endif
