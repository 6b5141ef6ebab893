// The document commands: kv_load_all, kv_set, kv_patch and kv_remove, all tasks.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class KvStore;

// `store` must outlive the dispatcher's last call.
void register_store_commands(Dispatcher& dispatcher, KvStore& store);

}  // namespace qorvex
