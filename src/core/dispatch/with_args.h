// Decoding several arguments at once: a command reads each of its arguments and stops at
// the first that cannot be decoded.
//
//   return with_args([&](const std::string& key, const std::string& value) { return kv_set(store, key, value); },
//                    args.text("key"), args.text("value"));
#pragma once

#include "base/result.h"

#include <type_traits>
#include <utility>

namespace qorvex {

// Runs `body` with the values of `reads` when every read succeeded; otherwise returns the
// error of the first read that failed, in the order given. The reads are all made before
// `body` runs, so they must not act on anything: ArgReader's and RecordReader's do not.
template <class Body, class... T>
auto with_args(Body&& body, Result<T>... reads) -> std::invoke_result_t<Body, T&&...> {
  const Error* failed = nullptr;
  ((failed = (failed != nullptr || reads.ok()) ? failed : &reads.error_value()), ...);
  if (failed != nullptr) return *failed;
  return std::forward<Body>(body)(std::move(reads).value()...);
}

}  // namespace qorvex
