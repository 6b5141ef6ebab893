// The window commands that act on the program's own windows:
//   quick_note_open                  -> null, or the error text of the opening
//   window_set_material {enabled}    -> whether the backdrop material was applied to the
//                                       calling window
// Both run on the calling (main) thread.
#pragma once

#include "core/dispatch/dispatcher.h"

#include <cstdint>
#include <memory>

namespace qorvex::shell {

class QuickNote;
class WebWindow;

// The windows are looked up at each call through their owners, which must outlive the
// dispatcher's last call (the windows themselves may come and go).
void register_window_commands(Dispatcher& dispatcher, std::unique_ptr<WebWindow>& main_window,
                              std::unique_ptr<QuickNote>& quick_note, std::uint32_t build_number);

}  // namespace qorvex::shell
