// The one entry of the front end's own commands. A command is matched by its exact name,
// its arguments are decoded, and its body runs either at once on the calling (main) thread
// or as a task on a worker pool. Every handled call is answered exactly once through its
// responder; a name that is not a command is not handled at all.
#pragma once

#include "core/dispatch/args.h"
#include "core/dispatch/task_pool.h"
#include "base/result.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qorvex {

enum class RunOn {
  Main,  // synchronously, inside dispatch(), on the thread that delivered the call
  Task,  // as a task on the worker pool
  Http,  // as a task on the pool of the HTTPS commands, which start their requests there and
         // make their answers there, and wait for the network on no worker
};

struct CallContext {
  std::string window_label;  // "main" or "quicknote"
  // When the dispatcher took the call: a command's time limit counts from here, the wait
  // for a worker included. Set by dispatch().
  std::chrono::steady_clock::time_point received{};
};

using CommandBody = std::function<CommandResult(const ArgReader& args, const CallContext& call)>;
// Answer for a task whose body failed by itself (threw) instead of returning an error.
using JobFailure = std::function<CommandResult(const std::string& runtime_text)>;
// The JobFailure of a command family: its `code` and the runtime's text.
inline JobFailure job_failure(std::string_view code) {
  return [code = std::string(code)](const std::string& text) -> CommandResult { return make_error(code, text); };
}
using Responder = std::function<void(CommandResult)>;
// The body of a command that answers later: it starts the work and returns, holding no
// worker while it waits; `respond` takes the answer once, from any thread, possibly
// before the body returns.
using LaterBody = std::function<void(const ArgReader& args, const CallContext& call, Responder respond)>;

struct CommandEntry {
  std::string name;
  RunOn run_on = RunOn::Task;
  CommandBody body;
  JobFailure on_job_failure;  // empty: "COMMAND_FAILED: " and the runtime's text
  LaterBody later;            // set instead of `body` for a command that answers later
};

// The 49 command names of the program, each a front-end-visible contract.
extern const std::array<std::string_view, 49> kCommandNames;

class Dispatcher {
 public:
  // Http commands run on `pool` too.
  explicit Dispatcher(TaskPool& pool);
  Dispatcher(TaskPool& pool, TaskPool& http_pool);

  // Installs or replaces the command of entry.name. A name outside kCommandNames is a fault
  // of the program, never of its input: the process ends at once with a message naming it,
  // so a misspelt registration cannot ship.
  void add(CommandEntry entry);

  // The names of kCommandNames that have no command, in the table's order. Start-up checks
  // that it is empty once every module has registered its commands.
  std::vector<std::string_view> missing() const;

  // Returns false when `name` is no command; otherwise the call is answered through
  // `respond`, before returning for Main commands and from a worker thread for Task ones.
  bool dispatch(std::string_view name, std::string_view args_json, CallContext call,
                Responder respond);

  // "Command <name> not found": the answer for a call that was not handled.
  static std::string not_found_text(std::string_view name);

  // Calls `notice` each time the calls since the last notice come to `bytes` or more, counting
  // their arguments and the answers reported by `answered`: once the call that reached it has
  // been answered, on the thread that answered it (the calling thread for a command run at
  // once), or at the `answered` that reached it. Large calls leave many small blocks free in
  // the allocator's pools, and so does a run of middling ones (a long document rewritten a
  // quarter megabyte at a time); `notice` arranges for them to be given back. It must be quick
  // and safe from any thread. Set before the first dispatch.
  void after_large_calls(std::size_t bytes, std::function<void()> notice);
  // The caller has sent on an answer written out as `bytes` bytes of text: the size of an
  // answer is judged by whoever writes it out, so that no answer is walked for it.
  void answered(std::size_t bytes);

  // The pool that runs the commands of `where` (Task or Http): a command that answers
  // later finishes its work there. It outlives the dispatcher and drains its queue when
  // it ends.
  TaskPool& pool_for(RunOn where) { return where == RunOn::Http ? http_pool_ : pool_; }

 private:
  static CommandResult run_body(const CommandEntry& entry, std::string_view args_json,
                                const CallContext& call);
  static void run_later(const CommandEntry& entry, std::string_view args_json, const CallContext& call,
                        Responder respond);

  // `respond`, followed by the notice when the call's arguments brought the count to the
  // large size.
  Responder watch_size(std::string_view args_json, Responder respond);
  // Counts `bytes` of calls; true when that brought the count to the large size (it then
  // starts again from nothing).
  bool count_large(std::size_t bytes);

  TaskPool& pool_;
  TaskPool& http_pool_;
  std::size_t large_bytes_ = 0;
  std::function<void()> large_notice_;
  std::atomic<std::size_t> large_counted_{0};
  // Shared with the queued jobs, which may run after the dispatcher is gone (a pool
  // drains its queue when it ends).
  std::unordered_map<std::string, std::shared_ptr<const CommandEntry>> commands_;
};

}  // namespace qorvex
