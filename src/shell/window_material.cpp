#include "shell/window_material.h"

namespace qorvex::shell {

bool has_backdrop_material() { return false; }

bool material_requested(bool enabled, std::uint32_t build_number) { return enabled && build_number > 21999; }

bool apply_window_material(WebWindow&, bool, std::uint32_t) {
  // This system has no backdrop material: there is nothing to clear, and a request that
  // `material_requested` allows has nobody to deliver it to.
  return false;
}

}  // namespace qorvex::shell
