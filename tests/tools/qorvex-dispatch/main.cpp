// qorvex-dispatch: the program's dispatcher and state without any window, for integration
// tests. It reads one request per line on standard input, {"cmd": name, "args": {...}},
// and answers each on standard output, in order, with {"ok": result} or {"error": text}.
// Events that commands send on the way come out as {"event": name, "payload": ...,
// "target": label-or-null} lines between the answers. The data folders follow
// XDG_CONFIG_HOME and XDG_DATA_HOME, as in the program. `--firmware-key BASE64` makes
// firmware_download trust a test signer instead of the build's key.
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/event_sink.h"
#include "core/diag/diagnostics_log.h"
#include "core/folders/data_folders.h"
#include "services/core_services.h"

#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using qorvex::Json;

std::mutex g_out;

void write_line(const Json& line) {
  std::lock_guard lock(g_out);
  std::cout << line.dump() << '\n' << std::flush;
}

class StdoutEvents : public qorvex::EventSink {
 public:
  void emit_event(const std::string& name, const Json& payload, const std::optional<std::string>& target) override {
    write_line(Json{{"event", name}, {"payload", payload}, {"target", target ? Json(*target) : Json(nullptr)}});
  }
};

bool is_desktop_command(std::string_view name) {
  return name.rfind("app_", 0) == 0 || name.rfind("tray_", 0) == 0 || name == "quick_note_open" ||
         name == "window_set_material" || name == "notify" || name == "notifications_allowed";
}

}  // namespace

int main(int argc, char** argv) {
  auto services = qorvex::CoreServices::create();
  if (!services) {
    std::fprintf(stderr, "qorvex-dispatch: %s\n", services.error().c_str());
    return 101;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--firmware-key" && i + 1 < argc) {
      (*services)->trust_firmware_key(argv[++i]);
    } else {
      std::fprintf(stderr, "qorvex-dispatch: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  qorvex::open_diagnostics_log((*services)->folders(), (*services)->log());
  StdoutEvents events;
  qorvex::TaskPool pool(4);
  qorvex::Dispatcher dispatcher(pool);
  for (auto name : qorvex::kCommandNames) {
    dispatcher.add(is_desktop_command(name) ? qorvex::needs_desktop_command(name)
                                            : qorvex::unavailable_command(name, qorvex::RunOn::Task));
  }
  (*services)->register_commands(dispatcher, events);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      write_line(Json{{"error", "invalid request: expected {\"cmd\": name, \"args\": {...}}"}});
      continue;
    }
    const std::string cmd = request["cmd"].get<std::string>();
    const std::string args = request.contains("args") ? request["args"].dump() : "{}";
    std::promise<qorvex::CommandResult> answered;
    auto answer = answered.get_future();
    bool handled = dispatcher.dispatch(cmd, args, qorvex::CallContext{"main"},
                                       [&answered](qorvex::CommandResult r) { answered.set_value(std::move(r)); });
    if (!handled) {
      write_line(Json{{"error", qorvex::Dispatcher::not_found_text(cmd)}});
      continue;
    }
    auto result = answer.get();
    write_line(result.ok() ? Json{{"ok", result.value()}} : Json{{"error", result.error()}});
  }
  return 0;
}
