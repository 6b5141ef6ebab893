#include "core/store/store_commands.h"

#include "core/dispatch/with_args.h"
#include "core/store/kv_store.h"
#include "base/error_codes.h"

namespace qorvex {

void register_store_commands(Dispatcher& d, KvStore& store) {
  d.add({"kv_load_all", RunOn::Task,
         [&store](const ArgReader&, const CallContext&) { return kv_load_all(store); },
         job_failure(error_code::kStoreUnavailable)});
  d.add({"kv_set", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& key, const std::string& value) { return kv_set(store, key, value); },
                            a.text("key"), a.text("value"));
         },
         job_failure(error_code::kStoreWriteFailed)});
  d.add({"kv_remove", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& key) { return kv_remove(store, key); }, a.text("key"));
         },
         job_failure(error_code::kStoreWriteFailed)});
}

}  // namespace qorvex
