/*
 * Binds the vault and secret commands to the dispatcher. Each handler takes its text arguments by
 * name and hands them through with_args to the function that does the work, with the store
 * captured by reference. The commands that change an item are also registered with a job_failure
 * carrying the write-failed code, while the two reads are registered without one.
 */
#include "core/secure/secure_commands.h"

#include "core/dispatch/with_args.h"
#include "core/secure/vault_commands.h"
#include "base/error_codes.h"

namespace qorvex {

void register_secure_commands(Dispatcher& d, SecureStore& secure) {
  d.add({"vault_read", RunOn::Task, [&secure](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& name) { return vault_read(secure, name); }, a.text("name"));
         }});
  d.add({"vault_write", RunOn::Task,
         [&secure](const ArgReader& a, const CallContext&) {
           // Both parameters are strings, so the a.text calls must stand in the lambda's parameter
           // order; a swap would still compile and pass the text as the item name.
           return with_args([&](const std::string& name, const std::string& text) { return vault_write(secure, name, text); },
                            a.text("name"), a.text("text"));
         },
         job_failure(error_code::kSecretWriteFailed)});
  d.add({"secret_get", RunOn::Task, [&secure](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& account) { return secret_get(secure, account); }, a.text("account"));
         }});
  d.add({"secret_set", RunOn::Task,
         [&secure](const ArgReader& a, const CallContext&) {
           return with_args(
               [&](const std::string& account, const std::string& value) { return secret_set(secure, account, value); },
               a.text("account"), a.text("value"));
         },
         job_failure(error_code::kSecretWriteFailed)});
  d.add({"secret_delete", RunOn::Task,
         [&secure](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& account) { return secret_delete(secure, account); }, a.text("account"));
         },
         job_failure(error_code::kSecretWriteFailed)});
}

}  // namespace qorvex
