/*
 * Turns a finished report into JSON text and, as a separate step, puts text on disk; the caller
 * passes the first result to the second. Strings are repaired on their way into the document,
 * because the JSON library by default throws when it dumps invalid UTF-8. Both steps hand failures
 * back as errors for the caller to act on.
 */
#include "core/selftest/self_test_report.h"

#include "base/utf8.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

namespace qorvex {
namespace {

// The value with every string (keys too) repaired to valid UTF-8; with `sorted`, the
// members of every object in byte order of their keys, at every depth.
Json clean(const Json& value, bool sorted) {
  if (value.is_string()) return to_valid_utf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(clean(element, sorted));
    return out;
  }
  if (value.is_object()) {
    // Holds pointers into `value`, which outlives the list, so no member is copied before the
    // recursive call rebuilds it.
    std::vector<std::pair<std::string, const Json*>> members;
    for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(to_valid_utf8(it.key()), &it.value());
    // std::string compares bytes as unsigned values, which is byte order.
    if (sorted) std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::object();
    // Different keys can become equal once repaired: the single bytes 0xFF and 0xFE both turn into
    // U+FFFD. The assignment then keeps one member, with the later value.
    for (const auto& [key, member] : members) out[key] = clean(*member, sorted);
    return out;
  }
  return value;
}

Json check_json(const CheckResult& result) {
  Json entry = Json::object();
  entry["id"] = to_valid_utf8(result.id);
  entry["ok"] = result.ok;
  entry["required"] = result.required;
  entry["detail"] = to_valid_utf8(result.detail);
  if (result.data) entry["data"] = clean(*result.data, true);
  entry["ms"] = result.ms;
  return entry;
}

}  // namespace

uint64_t unix_seconds(std::chrono::system_clock::time_point when) {
  // The cast truncates toward zero: 1.9 s gives 1 and -0.5 s gives 0. Lower counts are caught
  // below, since casting -3 to unsigned would give a huge number.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

Result<std::string> report_text(const SelfTestReport& report) {
  Json document = Json::object();
  document["app"] = to_valid_utf8(report.app);
  document["version"] = to_valid_utf8(report.version);
  document["executable"] = to_valid_utf8(report.executable);
  document["finishedAt"] = report.finished_at;
  document["os"] = clean(report.os, false);
  document["passed"] = report.passed;
  Json checks = Json::array();
  for (const auto& result : report.checks) checks.push_back(check_json(result));
  document["checks"] = std::move(checks);
  try {
    return document.dump(2);
  } catch (const Json::exception& e) {
    return Error{e.what()};
  }
}

Status write_report_file(const std::filesystem::path& path, std::string_view text) {
  if (path.empty()) return Error{"no report path"};
  if (path.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Error{"the report file cannot be opened"};
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffered bytes, so a full disk may show only here. The stream is therefore
  // tested after the close and not just after the write.
  out.close();
  if (!out) return Error{"the report file cannot be written"};
  return ok_status();
}

}  // namespace qorvex
