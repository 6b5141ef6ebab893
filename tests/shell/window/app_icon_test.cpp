#include "shell/app_icon.h"
#include "support/test_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

static void init_shell_resources() { Q_INIT_RESOURCE(shell); }

namespace qorvex::shell {
namespace {

QGuiApplication& app() { return qorvex::testing::test_app<QGuiApplication>(); }

// The built-in pixels are the program's icon file decoded, so a changed icon that the build
// did not turn into pixels again, or pixels in another order or format, show here.
TEST(AppIcon, PixelsAreTheIconFileDecoded) {
  init_shell_resources();
  QFile file(QStringLiteral(":/qorvex/app-icon.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QImage decoded = QImage::fromData(file.readAll(), "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(decoded.isNull());
  const IconPixels pixels = app_icon_pixels();
  ASSERT_EQ(pixels.width, decoded.width());
  ASSERT_EQ(pixels.height, decoded.height());
  for (int y = 0; y < decoded.height(); ++y)
    ASSERT_EQ(std::memcmp(decoded.constScanLine(y), pixels.argb + std::size_t(y) * pixels.width, std::size_t(pixels.width) * 4), 0)
        << "row " << y;
}

// The icon draws from the program's constant pixels: a copy would be a quarter of a megabyte
// held for the life of the process.
TEST(AppIcon, DrawsFromTheBuiltInPixelsWithoutACopy) {
  app();
  const IconPixels pixels = app_icon_pixels();
  const QIcon icon = app_icon();
  ASSERT_FALSE(icon.isNull());
  const QPixmap pixmap = icon.pixmap(QSize(pixels.width, pixels.height));
  EXPECT_EQ(pixmap.size(), QSize(pixels.width, pixels.height));
  EXPECT_EQ(pixmap.toImage().constBits(), reinterpret_cast<const uchar*>(pixels.argb));
}

}  // namespace
}  // namespace qorvex::shell
