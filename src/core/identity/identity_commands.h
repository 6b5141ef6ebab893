// The identity commands of the front end: identity_existing_id, identity_current and
// identity_sign, all tasks that read the vault inside the task.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class SecureStore;

// `vault` must outlive the dispatcher.
void register_identity_commands(Dispatcher& dispatcher, SecureStore& vault);

}  // namespace qorvex
