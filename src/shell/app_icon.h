// The program's own icon, embedded in the program file, as pixels and as a Qt icon.
#pragma once

#include "core/context/app_context.h"

#include <QIcon>

namespace qorvex::shell {

// Decodes the embedded icon; a missing or unreadable icon is an error, never a crash.
Result<RgbaImage> load_app_icon();
QIcon to_icon(const RgbaImage& image);

}  // namespace qorvex::shell
