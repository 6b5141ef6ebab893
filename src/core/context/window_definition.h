// The definition of a window that the program creates at start: what the shell needs to
// build the native window and its web view. Sizes are logical pixels.
#pragma once

#include <optional>
#include <string>

namespace qorvex {

// Engine switches shared by both windows. The last three keep the page's timers and
// rendering at full rate while a window is hidden in the tray, minimised or covered.
inline constexpr char kBrowserArguments[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--disable-background-timer-throttling --disable-renderer-backgrounding "
    "--disable-backgrounding-occluded-windows";

struct WindowDefinition {
  std::string label = "main";
  bool created_at_start = true;
  std::string page = "index.html";
  bool drag_drop_handling = true;
  bool centred = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focused = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  std::optional<std::string> browser_arguments;
  bool shadow = true;
};

// The "main" window: frameless and transparent (the page draws its own frame), hidden
// until the front end reports ready.
WindowDefinition main_window_definition();

}  // namespace qorvex
