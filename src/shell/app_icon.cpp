#include "shell/app_icon.h"

#include <QImage>
#include <QPixmap>

namespace qorvex::shell {

QIcon app_icon() {
  const IconPixels icon = app_icon_pixels();
  // An image over constant data is read-only: the pixmap takes it as it is, in the format
  // the toolkit draws with, so it neither converts nor copies it.
  const QImage image(reinterpret_cast<const uchar*>(icon.argb), icon.width, icon.height,
                     qsizetype(icon.width) * 4, QImage::Format_ARGB32_Premultiplied);
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace qorvex::shell
