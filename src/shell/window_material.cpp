#include "shell/window_material.h"

namespace qorvex::shell {

bool material_requested(bool enabled, std::uint32_t build_number) { return enabled && build_number > 21999; }

bool apply_window_material(WebWindow&, bool enabled, std::uint32_t build_number) {
  // This system has no backdrop material: there is nothing to clear, and a request the
  // rule would allow has nobody to deliver it to.
  if (!material_requested(enabled, build_number)) return false;
  return false;
}

}  // namespace qorvex::shell
