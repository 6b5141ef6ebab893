#include "shell/app_icon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <cstring>

namespace qorvex::shell {

Result<RgbaImage> load_app_icon() {
  QFile file(QStringLiteral(":/qorvex/app-icon.png"));
  if (!file.open(QIODevice::ReadOnly)) return Error{"the embedded icon is missing"};
  QImage image = QImage::fromData(file.readAll(), "PNG");
  if (image.isNull()) return Error{"the embedded icon is not a readable PNG image"};
  image = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage out;
  out.width = std::uint32_t(image.width());
  out.height = std::uint32_t(image.height());
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(out.rgba.data() + std::size_t(y) * out.width * 4, image.constScanLine(y), std::size_t(out.width) * 4);
  return out;
}

QIcon to_icon(const RgbaImage& icon) {
  QImage image(icon.rgba.data(), int(icon.width), int(icon.height), int(icon.width * 4), QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace qorvex::shell
