/*
 * Halves the space left on each axis and adds the area's own origin, which may be non-zero.
 */
#include "shell/window_placement.h"

#include <algorithm>

namespace qorvex::shell {

QPoint centred_origin(const QRect& area, const QSize& size) {
  // An area 1001 wide and a window 800 wide leave 201, so left is 100 and the right side gets 101.
  const int left = std::max(0, (area.width() - size.width()) / 2);
  const int top = std::max(0, (area.height() - size.height()) / 2);
  return {area.x() + left, area.y() + top};
}

}  // namespace qorvex::shell
