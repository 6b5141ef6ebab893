// The program's own icon, built into the program file as the pixels its windows show.
#pragma once

#include <QIcon>

#include <cstdint>

namespace qorvex::shell {

// Premultiplied ARGB32 pixels, rows top to bottom, constant data of the program (made from
// the program's icon when it is built).
struct IconPixels {
  const std::uint32_t* argb;
  int width;
  int height;
};

IconPixels app_icon_pixels();

// The icon of the program's windows. Its picture is the constant pixels themselves: nothing
// is decoded at start, and no copy of them is kept for the life of the process.
QIcon app_icon();

}  // namespace qorvex::shell
