// Results of fallible operations. Nothing throws across a command boundary: a command
// returns `CommandResult`, which holds either its JSON result or the error text that the
// front end receives ("CODE" or "CODE: detail").
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace qorvex {

// Objects keep the order in which their members were added: results are records whose
// members come in the record's own order.
using Json = nlohmann::ordered_json;

struct Error {
  std::string text;
};

// Builds an error text from a code and an optional detail: "CODE" or "CODE: detail".
// The codes are listed in base/error_codes.h.
inline Error make_error(std::string_view code, std::string_view detail = {}) {
  std::string text(code);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return Error{std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  const Error& error_value() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

using CommandResult = Result<Json>;

}  // namespace qorvex
