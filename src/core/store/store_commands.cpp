/*
 * Connects four document commands to the store: each handler reads its arguments from the call,
 * and with_args passes the unpacked values to the matching store function. Argument errors are
 * produced here, before the store is involved. Nothing is kept between calls except the captured
 * reference to the store.
 */
#include "core/store/store_commands.h"

#include "core/dispatch/with_args.h"
#include "core/store/kv_store.h"
#include "base/error_codes.h"

namespace qorvex {
namespace {

// A missing argument passes its own error on, while a decoding error is only a reason and gets the
// argument's name from args.invalid. For [[5, -1, "x"]] that reason starts with "edit 0: remove:
// invalid type".
Result<std::vector<TextEdit>> read_edits(const ArgReader& args) {
  auto value = args.value("edits");
  if (!value.ok()) return value.error_value();
  auto edits = decode_text_edits(*value);
  if (!edits.ok()) return args.invalid("edits", edits.error());
  return edits;
}

// The digests of the texts the caller holds, by key; none when the argument is absent or null.
Result<std::map<std::string, std::string, std::less<>>> read_known(const ArgReader& args) {
  std::map<std::string, std::string, std::less<>> known;
  if (auto given = args.value("known"); !given.ok() || given->is_null()) return known;
  auto record = args.record("known");
  if (!record.ok()) return record.error_value();
  // One digest that is not a string refuses the whole call. Only the JSON type is checked here,
  // not the length or the hex digits.
  for (const auto& [key, digest] : record->items()) {
    if (!digest.is_string()) return args.invalid("known", "expected a digest text for `" + key + "`");
    known.emplace(key, digest.get<std::string>());
  }
  return known;
}

}  // namespace

void register_store_commands(Dispatcher& d, KvStore& store) {
  d.add({"kv_load_all", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           return with_args(
               [&](const std::optional<std::vector<std::string>>& only,
                   const std::optional<std::vector<std::string>>& except,
                   std::map<std::string, std::string, std::less<>> known) {
                 // An absent `except` becomes an empty list and leaves nothing out. `only` stays
                 // optional, because an empty list names no document while an absent one sets no
                 // restriction.
                 return kv_load_all(store, LoadKeys{only, except.value_or(std::vector<std::string>{}), std::move(known)});
               },
               a.optional_text_list("only"), a.optional_text_list("except"), read_known(a));
         },
         job_failure(error_code::kStoreUnavailable)});
  d.add({"kv_set", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& key, const std::string& value) { return kv_set(store, key, value); },
                            a.text("key"), a.text("value"));
         },
         job_failure(error_code::kStoreWriteFailed)});
  d.add({"kv_patch", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           // The decoded edits live until kv_patch returns, which matters because apply_text_edits
           // hands out views into their inserts.
           return with_args([&](const std::string& key, const std::string& base,
                                const std::vector<TextEdit>& edits) { return kv_patch(store, key, base, edits); },
                            a.text("key"), a.text("base"), read_edits(a));
         },
         job_failure(error_code::kStoreWriteFailed)});
  d.add({"kv_remove", RunOn::Task,
         [&store](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& key) { return kv_remove(store, key); }, a.text("key"));
         },
         job_failure(error_code::kStoreWriteFailed)});
}

}  // namespace qorvex
