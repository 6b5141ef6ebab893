// The vault and secret commands: vault_read, vault_write, secret_get, secret_set and
// secret_delete, all tasks. Their bodies are in vault_commands.h.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class SecureStore;

// `secure` must outlive the dispatcher's last call.
void register_secure_commands(Dispatcher& dispatcher, SecureStore& secure);

}  // namespace qorvex
