// The window backdrop material. It exists only on Windows builds above 21999; this
// system has no such material, so the request is never delivered and the page keeps its
// own opaque background.
#pragma once

#include <cstdint>

namespace qorvex::shell {

class WebWindow;

// Whether anything can show through a window's page: false here, so a window defined as
// transparent (for its material) is made opaque, and its page draws its own background.
bool has_backdrop_material();

// Whether a material request goes out: the setting is on and the system's build supports it.
bool material_requested(bool enabled, std::uint32_t build_number);

// Applies or clears the material on `window`; true when the material was applied.
bool apply_window_material(WebWindow& window, bool enabled, std::uint32_t build_number);

}  // namespace qorvex::shell
