/*
 * Fills in the main window's definition; the label and page repeat the struct's defaults, while
 * the other values set here differ from them.
 */
#include "core/context/window_definition.h"

namespace qorvex {

WindowDefinition main_window_definition() {
  WindowDefinition w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Qorvex";
  w.width = 1220;
  w.height = 800;
  w.min_width = 980;
  w.min_height = 640;
  w.centred = true;
  w.visible = false;
  w.decorations = false;
  w.transparent = true;
  w.drag_drop_handling = false;
  w.browser_arguments = kBrowserArguments;
  return w;
}

}  // namespace qorvex
