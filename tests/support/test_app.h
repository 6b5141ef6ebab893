// The one application object a Qt test program needs, made on first use: a plain core
// application, or a GUI one on the offscreen platform, so that no display is needed.
#pragma once

#include <cstdlib>

namespace qorvex::testing {

// Never destroyed: once widgets, dialogs or windows have been shown, an application torn
// down among the static objects at exit crashes the test program after its tests have passed.
template <typename App>
App& test_app() {
  static int argc = 1;
  static char name[] = "qorvex-test";
  static char* argv[] = {name, nullptr};
  static App* instance = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new App(argc, argv);
  }();
  return *instance;
}

}  // namespace qorvex::testing
