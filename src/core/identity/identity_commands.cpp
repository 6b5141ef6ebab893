/*
 * Connects the three identity command names to their functions. Each handler holds the vault by
 * reference and runs as a task; only identity_sign takes an argument, and a bad `payload` ends it
 * before the vault is touched.
 */
#include "core/identity/identity_commands.h"

#include "core/identity/installation_identity.h"

namespace qorvex {

void register_identity_commands(Dispatcher& d, SecureStore& vault) {
  d.add({"identity_existing_id", RunOn::Task,
         [&vault](const ArgReader&, const CallContext&) { return identity_existing_id(vault); }});
  d.add({"identity_current", RunOn::Task,
         [&vault](const ArgReader&, const CallContext&) { return identity_current(vault); }});
  d.add({"identity_sign", RunOn::Task, [&vault](const ArgReader& a, const CallContext&) -> CommandResult {
           auto payload = a.text("payload");
           if (!payload) return payload.error_value();
           return identity_sign(vault, *payload);
         }});
}

}  // namespace qorvex
