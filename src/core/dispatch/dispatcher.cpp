/*
 * Looks up each call in a table filled by add() and hands the entry to run_body(), or to
 * run_later() when it has a `later` body. Both turn undecodable arguments and exceptions from the
 * body into an answer, so the responder hears of them like of any other result. Argument sizes
 * from watch_size() and answer sizes from answered() go into one atomic counter, which decides
 * when the notice is due. The table has no lock, so registration has to be over before another
 * thread dispatches.
 */
#include "core/dispatch/dispatcher.h"

#include "base/error_codes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace qorvex {

// The count is part of the type and is repeated in the header: a name too many does not compile,
// and a name too few leaves an empty entry that missing() reports.
const std::array<std::string_view, 49> kCommandNames = {
    // core
    "kv_load_all", "kv_set", "kv_patch", "kv_remove", "vault_read", "vault_write", "secret_get",
    "secret_set", "secret_delete", "diagnostics_append", "diagnostics_tail",
    "diagnostics_write", "os_info",
    // device link
    "serial_list_ports", "serial_connect", "serial_disconnect", "serial_request",
    "serial_wait_response", "serial_status", "serial_ota_begin_session",
    "serial_ota_end_session", "serial_ota_begin", "serial_ota_transfer", "serial_ota_end",
    "serial_ota_abort", "firmware_download",
    // shell
    "app_quit", "app_request_quit", "app_ready", "app_frame_drawn", "app_set_close_behavior", "app_show_main",
    "quick_note_open", "tray_set_menu", "tray_update_item", "tray_set_tooltip",
    "window_set_material", "notify", "notifications_allowed", "guard_sample",
    "guard_running_browsers",
    // productivity
    "file_save", "file_read", "system_font",
    // identity and cloud
    "identity_existing_id", "identity_current", "identity_sign", "sha256_hex", "http_request",
};

Dispatcher::Dispatcher(TaskPool& pool) : Dispatcher(pool, pool) {}

Dispatcher::Dispatcher(TaskPool& pool, TaskPool& http_pool) : pool_(pool), http_pool_(http_pool) {}

void Dispatcher::add(CommandEntry entry) {
  bool known = false;
  for (auto name : kCommandNames) known = known || name == entry.name;
  if (!known) {
    std::fprintf(stderr, "qorvex: a command named \"%s\" was registered, but the front end knows no such command\n",
                 entry.name.c_str());
    std::abort();
  }
  // The key is copied out first, because both arguments of the call below are built in no fixed
  // order and one of them moves `entry` away.
  std::string name = entry.name;
  commands_.insert_or_assign(std::move(name), std::make_shared<const CommandEntry>(std::move(entry)));
}

void Dispatcher::after_large_calls(std::size_t bytes, std::function<void()> notice) {
  large_bytes_ = bytes;
  large_notice_ = std::move(notice);
}

// Works without a lock: when another thread changed the counter first, the exchange reloads
// `counted` and the test is made again. Comparing with what is left, instead of adding first,
// keeps the sum from overflowing. With a limit of 100 and 70 counted, a call of 29 stores 99 and
// returns false; a call of 30 or 50 returns true and stores 0, the excess being dropped. Without a
// notice nothing is counted.
bool Dispatcher::count_large(std::size_t bytes) {
  if (!large_notice_) return false;
  std::size_t counted = large_counted_.load();
  for (;;) {
    const bool reached = bytes >= large_bytes_ - std::min(counted, large_bytes_);
    if (large_counted_.compare_exchange_weak(counted, reached ? 0 : counted + bytes)) return reached;
  }
}

Responder Dispatcher::watch_size(std::string_view args_json, Responder respond) {
  if (!count_large(args_json.size())) return respond;
  // The notice is copied into the responder, not reached through `this`, since a queued job can
  // answer after the dispatcher is gone.
  return [respond = std::move(respond), notice = large_notice_](CommandResult result) {
    // The answer and whatever the command made for it are freed by the time this returns.
    respond(std::move(result));
    notice();
  };
}

void Dispatcher::answered(std::size_t bytes) {
  if (count_large(bytes)) large_notice_();
}

std::vector<std::string_view> Dispatcher::missing() const {
  std::vector<std::string_view> names;
  for (auto name : kCommandNames)
    if (!commands_.contains(std::string(name))) names.push_back(name);
  return names;
}

std::string Dispatcher::not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

CommandResult Dispatcher::run_body(const CommandEntry& entry, std::string_view args_json,
                                   const CallContext& call) {
  auto parsed = parse_args(args_json, entry.name);
  // Arguments that cannot be decoded are answered with the parser's own error; on_job_failure sees
  // only what the body throws.
  if (!parsed) return parsed.error_value();
  ArgReader reader(*parsed, entry.name);
  std::string runtime_text;
  try {
    return entry.body(reader, call);
  } catch (const std::exception& e) {
    runtime_text = "task " + entry.name + " panicked with message \"" + e.what() + "\"";
  } catch (...) {
    runtime_text = "task " + entry.name + " panicked";
  }
  if (entry.on_job_failure) return entry.on_job_failure(runtime_text);
  return make_error(error_code::kCommandFailed, runtime_text);
}

void Dispatcher::run_later(const CommandEntry& entry, std::string_view args_json, const CallContext& call,
                           Responder respond) {
  auto parsed = parse_args(args_json, entry.name);
  if (!parsed) {
    respond(parsed.error_value());
    return;
  }
  ArgReader reader(*parsed, entry.name);
  // The body may have answered before it failed; the call is answered once.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // Copies of `once` share one flag, so whichever answer comes first wins, from any thread. A body
  // that answers and then throws has its failure text dropped below.
  Responder once = [answered, respond](CommandResult result) {
    if (!answered->exchange(true)) respond(std::move(result));
  };
  std::string runtime_text;
  try {
    entry.later(reader, call, once);
    return;
  } catch (const std::exception& e) {
    runtime_text = "task " + entry.name + " panicked with message \"" + e.what() + "\"";
  } catch (...) {
    runtime_text = "task " + entry.name + " panicked";
  }
  once(entry.on_job_failure ? entry.on_job_failure(runtime_text) : make_error(error_code::kCommandFailed, runtime_text));
}

bool Dispatcher::dispatch(std::string_view name, std::string_view args_json, CallContext call,
                          Responder respond) {
  auto it = commands_.find(std::string(name));
  if (it == commands_.end()) return false;
  call.received = std::chrono::steady_clock::now();
  // Holding a share of the entry keeps it alive while it runs, even if add() replaces the command
  // meanwhile.
  std::shared_ptr<const CommandEntry> entry = it->second;
  respond = watch_size(args_json, std::move(respond));
  if (entry->run_on == RunOn::Main) {
    if (entry->later) {
      run_later(*entry, args_json, call, std::move(respond));
    } else {
      respond(run_body(*entry, args_json, call));
    }
    return true;
  }
  // The pool is picked before the captures move `entry` away, as C++17 evaluates the object of a
  // call before its arguments. The arguments are copied because the view's text belongs to the
  // caller, who may free it once dispatch() returns.
  pool_for(entry->run_on).post([entry = std::move(entry), args = std::string(args_json), call = std::move(call),
                                respond = std::move(respond)]() mutable {
    if (entry->later) {
      run_later(*entry, args, call, std::move(respond));
    } else {
      respond(run_body(*entry, args, call));
    }
  });
  return true;
}

}  // namespace qorvex
