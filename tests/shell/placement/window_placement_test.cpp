#include "shell/window_placement.h"

#include <gtest/gtest.h>

namespace qorvex::shell {
namespace {

TEST(CentredOrigin, CentresFromTheAreasOriginAndSize) {
  struct Case {
    QRect area;
    QSize window;
    QPoint expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {1220, 800}, {350, 140}},   // the main window on a full-HD screen
      {{0, 0, 1920, 1080}, {520, 452}, {700, 314}},    // the quick-note window
      {{0, 0, 1600, 1000}, {1220, 800}, {190, 100}},
      {{0, 0, 1921, 1081}, {1220, 800}, {350, 140}},   // odd area: the spare pixel goes right and down
      {{0, 0, 1920, 1080}, {1221, 801}, {349, 139}},   // odd window
      {{0, 0, 101, 101}, {100, 100}, {0, 0}},
      {{0, 27, 1920, 1053}, {1220, 800}, {350, 153}},  // a panel along the top
      {{64, 0, 1856, 1080}, {1220, 800}, {382, 140}},  // a panel along the left
      {{1920, 0, 2560, 1440}, {1220, 800}, {2590, 320}},  // a second screen to the right
      {{-1280, -200, 1280, 1024}, {520, 452}, {-900, 86}},  // a screen left of and above the origin
      {{0, 0, 1024, 600}, {1220, 800}, {0, 0}},        // larger than the area: top-left on the area
      {{100, 50, 1024, 600}, {1220, 500}, {100, 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_origin(c.area, c.window), c.expected)
        << "area " << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x" << c.area.height()
        << ", window " << c.window.width() << "x" << c.window.height();
  }
}

}  // namespace
}  // namespace qorvex::shell
