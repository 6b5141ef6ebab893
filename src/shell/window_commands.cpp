/*
 * Registers two commands whose handlers hold references to the owning pointers, not to the
 * windows. Opening the quick note turns a non-empty failure text into an Error and an empty one
 * into null. The material command reads its flag through with_args, picks the window by the
 * caller's label and returns the bool from apply_window_material as JSON.
 */
#include "shell/window_commands.h"

#include "core/dispatch/with_args.h"
#include "shell/quick_note.h"
#include "shell/web_window.h"
#include "shell/window_material.h"

namespace qorvex::shell {

void register_window_commands(Dispatcher& dispatcher, std::unique_ptr<WebWindow>& main_window,
                              std::unique_ptr<QuickNote>& quick_note, std::uint32_t build_number) {
  // The owner is dereferenced without a check, so it must hold a QuickNote before this command can
  // run.
  dispatcher.add({"quick_note_open", RunOn::Main, [&quick_note](const ArgReader&, const CallContext&) -> CommandResult {
                    std::string failure = quick_note->open();
                    if (!failure.empty()) return Error{failure};
                    return Json(nullptr);
                  }});
  dispatcher.add({"window_set_material", RunOn::Main,
                  [&main_window, &quick_note, build_number](const ArgReader& a, const CallContext& call) {
                    return with_args(
                        [&](bool enabled) -> CommandResult {
                          // Labels compare exactly. A label other than these two and an owner
                          // without a window both end as null, which the check below turns into an
                          // Error.
                          WebWindow* window = call.window_label == "main"        ? main_window.get()
                                              : call.window_label == "quicknote" ? quick_note->window()
                                                                                 : nullptr;
                          if (!window) return Error{"current webview is not a WebviewWindow"};
                          return Json(apply_window_material(*window, enabled, build_number));
                        },
                        a.boolean("enabled"));
                  }});
}

}  // namespace qorvex::shell
