// Where a window sits when it is centred in a screen's available area.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace qorvex::shell {

// The top-left corner that centres `size` in `area`, measured from the area's origin and
// size (a pixel that does not split evenly goes to the right or bottom). A window larger
// than the area keeps its top-left corner on the area, so the page's drag region at the top
// stays within reach.
QPoint centred_origin(const QRect& area, const QSize& size);

}  // namespace qorvex::shell
