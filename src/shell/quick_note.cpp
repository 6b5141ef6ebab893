/*
 * Keeps a single quick-note window for the whole run. The first open() builds it hidden and starts
 * its page, which shows it; later calls show the same window and send its page an event, since the
 * page is not loaded again.
 */
#include "shell/quick_note.h"

#include "core/context/window_definition.h"
#include "shell/event_hub.h"
#include "shell/main_window.h"
#include "shell/web_window.h"
#include "shell/window_material.h"

namespace qorvex::shell {
namespace {

WindowDefinition quick_note_definition() {
  WindowDefinition w;
  w.label = "quicknote";
  w.page = "index.html";
  w.title = "Qorvex";
  w.width = 520;
  w.height = 452;
  w.resizable = false;
  w.minimizable = false;
  w.maximizable = false;
  // Stays hidden until the page has something to draw; otherwise a transparent window without a
  // frame would appear empty.
  w.visible = false;
  w.transparent = true;
  w.decorations = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.centred = true;
  w.browser_arguments = kBrowserArguments;
  return w;
}

}  // namespace

QuickNote::QuickNote(QWebEngineProfile* profile, ShellServices services,
                     std::function<bool(WebWindow&)> close_handler, std::uint32_t build_number)
    : profile_(profile), services_(services), close_handler_(std::move(close_handler)), build_number_(build_number) {}

QuickNote::~QuickNote() = default;

std::string QuickNote::open() {
  if (window_) {
    show_window(*window_);
    services_.events.emit_event("quicknote://opened", Json(nullptr), "quicknote");
    return {};
  }
  window_ = std::make_unique<WebWindow>(quick_note_definition(), profile_, services_);
  // The close handler and the material are in place before load_page(), so the page never runs in
  // a half-prepared window.
  window_->set_close_handler(close_handler_);
  // The page shows the window itself once it has its first data.
  apply_window_material(*window_, true, build_number_);
  window_->load_page();
  return {};
}

}  // namespace qorvex::shell
