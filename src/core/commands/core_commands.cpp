/*
 * Registers the core commands with the dispatcher, each as a name, a place to run, a handler and,
 * for some, a converter for failed jobs. A handler reads its arguments in turn and returns the
 * first argument error it meets. The function that does the work is called only when all arguments
 * have been read, and its result goes back as the answer.
 */
#include "core/commands/core_commands.h"

#include "core/diag/diagnostics_commands.h"
#include "core/osinfo/os_info.h"
#include "core/secure/vault_commands.h"
#include "core/store/kv_store.h"

namespace qorvex {

// The handlers capture s by reference and are called after this function has returned, so the
// CoreState and the objects it refers to must live as long as the commands can be dispatched.
void register_core_commands(Dispatcher& d, CoreState& s) {
  d.add({"kv_load_all", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) { return kv_load_all(s.store); },
         job_failure("STORE_UNAVAILABLE")});
  // Both arguments are read before the store is touched, so a call with a good key and an unusable
  // value changes nothing.
  d.add({"kv_set", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto key = a.text("key");
           if (!key) return key.error_value();
           auto value = a.text("value");
           if (!value) return value.error_value();
           return kv_set(s.store, *key, *value);
         },
         job_failure("STORE_WRITE_FAILED")});
  d.add({"kv_remove", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto key = a.text("key");
           if (!key) return key.error_value();
           return kv_remove(s.store, *key);
         },
         job_failure("STORE_WRITE_FAILED")});
  // No failure converter is given here, unlike for vault_write, so the command entry keeps its
  // default for that field.
  d.add({"vault_read", RunOn::Task, [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto name = a.text("name");
           if (!name) return name.error_value();
           return vault_read(s.secure, *name);
         }});
  d.add({"vault_write", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto name = a.text("name");
           if (!name) return name.error_value();
           auto text = a.text("text");
           if (!text) return text.error_value();
           return vault_write(s.secure, *name, *text);
         },
         job_failure("SECRET_WRITE_FAILED")});
  d.add({"secret_get", RunOn::Task, [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto account = a.text("account");
           if (!account) return account.error_value();
           return secret_get(s.secure, *account);
         }});
  d.add({"secret_set", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto account = a.text("account");
           if (!account) return account.error_value();
           auto value = a.text("value");
           if (!value) return value.error_value();
           return secret_set(s.secure, *account, *value);
         },
         job_failure("SECRET_WRITE_FAILED")});
  // This uses the same failure code as vault_write and secret_set, so a caller that matches on the
  // code alone treats the three alike.
  d.add({"secret_delete", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto account = a.text("account");
           if (!account) return account.error_value();
           return secret_delete(s.secure, *account);
         },
         job_failure("SECRET_WRITE_FAILED")});
  d.add({"diagnostics_append", RunOn::Main, [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto line = a.text("line");
           if (!line) return line.error_value();
           return diagnostics_append(s.log, *line);
         }});
  // A failed job is answered with an empty JSON string, which looks to the caller like an empty
  // tail. An unusable maxLines is still an error, because the handler itself returns it.
  d.add({"diagnostics_tail", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto max_lines = a.unsigned_integer("maxLines");
           if (!max_lines) return max_lines.error_value();
           return diagnostics_tail(s.log, *max_lines);
         },
         [](const std::string&) -> CommandResult { return Json(""); }});
  // This command works on the data folders and does not go through s.log as the other two
  // diagnostics commands do.
  d.add({"diagnostics_write", RunOn::Task, [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto name = a.text("name");
           if (!name) return name.error_value();
           auto content = a.text("content");
           if (!content) return content.error_value();
           return diagnostics_write(s.folders, *name, *content);
         }});
  d.add({"os_info", RunOn::Main, [](const ArgReader&, const CallContext&) -> CommandResult {
           return to_json(collect_os_info());
         }});
}

}  // namespace qorvex
