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
#include "core/dispatch/args.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/event_sink.h"
#include "base/bounded_json.h"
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

// The shell's commands, and the focus guard's, whose probes the desktop program builds.
bool is_desktop_command(std::string_view name) {
  return name.rfind("app_", 0) == 0 || name.rfind("tray_", 0) == 0 || name.rfind("guard_", 0) == 0 ||
         name == "quick_note_open" || name == "window_set_material" || name == "notify" ||
         name == "notifications_allowed";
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
  for (auto name : qorvex::kCommandNames)
    if (is_desktop_command(name)) dispatcher.add(qorvex::needs_desktop_command(name));
  (*services)->register_commands(dispatcher, events);
  if (auto missing = dispatcher.missing(); !missing.empty()) {
    for (auto name : missing) std::fprintf(stderr, "qorvex-dispatch: no module answers %.*s\n", int(name.size()), name.data());
    return 101;
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The request is decoded within the bounds of an argument text, with room for the
    // request around it and one level more, so that arguments just past their bound reach
    // the dispatcher and get its answer. Repeated members are kept: "args" reaches the
    // dispatcher as the page would send it.
    qorvex::JsonLimits limits;
    limits.max_depth = qorvex::kMaxArgsDepth + 2;
    limits.max_bytes = qorvex::kMaxArgsBytes;
    limits.keep_repeated_members = true;
    auto decoded = qorvex::decode_json(line, limits);
    if (auto* refusal = std::get_if<qorvex::JsonRefusal>(&decoded); refusal && *refusal != qorvex::JsonRefusal::NotJson) {
      write_line(Json{{"error", *refusal == qorvex::JsonRefusal::TooDeep ? "invalid request: nested too deep"
                                                                          : "invalid request: too large"}});
      continue;
    }
    Json request = std::holds_alternative<qorvex::DecodedJson>(decoded) ? std::move(std::get<qorvex::DecodedJson>(decoded).value)
                                                                         : Json();
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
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
