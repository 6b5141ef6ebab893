/*
 * Recognises temporary files by the process id that atomic writes put in their names, and deletes
 * those whose process has ended. The parser works backwards from the end of the name, so dots
 * inside the target's own name do not confuse it.
 */
#include "platform/file_system.h"

#include <charconv>

namespace qorvex {
namespace {

// The decimal number that `text` holds whole, or nullopt.
template <class Number>
std::optional<Number> whole_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "12a" is refused by the end
  // check and an overflow by the error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<long> temporary_file_writer(std::string_view name) {
  constexpr std::string_view kEnding = ".tmp";
  if (!name.ends_with(kEnding)) return std::nullopt;
  name.remove_suffix(kEnding.size());
  // "a.json.812.7.tmp" becomes "a.json.812.7"; "7" passes as the counter, and "812" is returned.
  const std::size_t counter_dot = name.rfind('.');
  if (counter_dot == std::string_view::npos || !whole_number<std::uint64_t>(name.substr(counter_dot + 1))) return std::nullopt;
  name = name.substr(0, counter_dot);
  const std::size_t pid_dot = name.rfind('.');
  // A target name stands before the pid: ".12.3.tmp" alone is no temporary file of ours.
  if (pid_dot == std::string_view::npos || pid_dot == 0) return std::nullopt;
  return whole_number<long>(name.substr(pid_dot + 1));
}

int remove_abandoned_temporaries(FileSystem& files, const std::filesystem::path& folder) {
  auto entries = files.list_folder(folder);
  if (!entries.ok()) return 0;
  const long own = files.own_process_id();
  int removed = 0;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != FolderEntry::Kind::kFile) continue;
    const auto writer = temporary_file_writer(entry.name);
    // Another thread may still be writing this process's own files.
    if (!writer || *writer == own || files.process_alive(*writer)) continue;
    if (files.remove_file(folder / entry.name).ok()) ++removed;
  }
  return removed;
}

}  // namespace qorvex
