// Pictures of the start-up dialogs for the gallery.
#include "gallery.h"

#if KESTREL_GALLERY
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/app/app_dialogs.h"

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

// The check itself: a flat or tiny image is refused, a drawn one passes.
TEST(GalleryApp, CheckRefusesBlankAndTinyPictures) {
  gallery::Limits limits;
  QImage flat(200, 100, QImage::Format_RGB32);
  flat.fill(Qt::white);
  EXPECT_EQ(gallery::PictureFault(flat, limits), "only 1 colours");
  EXPECT_EQ(gallery::PictureFault(QImage(), limits), "no picture");
  QImage tiny(30, 100, QImage::Format_RGB32);
  tiny.fill(Qt::white);
  EXPECT_EQ(gallery::PictureFault(tiny, limits), "too small: 30x100");
  // Twelve bands of different grey: twelve colours, more than the eight asked.
  QImage drawn(200, 100, QImage::Format_RGB32);
  QPainter p(&drawn);
  for (int i = 0; i < 12; ++i) p.fillRect(i * 16, 0, 16, 100, QColor(i * 20, i * 20, i * 20));
  p.fillRect(192, 0, 8, 100, QColor(0, 0, 0));
  p.end();
  EXPECT_EQ(gallery::PictureFault(drawn, limits), "");
}

}  // namespace
#endif
