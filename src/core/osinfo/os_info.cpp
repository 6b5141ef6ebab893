/*
 * Gathers the system's name, host name and architecture into one record and turns it into JSON.
 * The machine's own facts come from system calls and are kept apart from the record's building, so
 * the same building code also runs on facts and a root folder handed in by a caller. The
 * os-release text is read through the FileSystem, split into lines, and its values are unquoted. A
 * step that finds nothing leaves an empty value, which collect_os_info replaces with a fixed text.
 */
#include "core/osinfo/os_info.h"

#include "base/utf8.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <limits>

namespace qorvex {
namespace {

// The result is a view into `text`, which must outlive it. The casts matter because std::isspace
// is undefined for negative values, which a plain char above 127 can be.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Undoes the shell quoting that os-release values may use: "double" quotes with
// backslash escapes for \ " $ and `, 'single' quotes taken literally, and backslash
// escapes outside quotes.
std::string unquote(std::string_view raw) {
  std::string out;
  // The quote now open, or 0 outside quotes. Traced on "A\$B\d" with its double quotes: the quotes
  // vanish, \$ becomes $, but \d keeps its backslash because d is not escapable there, giving
  // A$B\d.
  char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0; else out += c;
    } else if (c == '\\' && i + 1 < raw.size() &&
               (quote == 0 || std::string_view("\\\"$`").find(raw[i + 1]) != std::string_view::npos)) {
      // Stepping i over the escaped character keeps an escaped quote from opening or closing a
      // quoted part.
      out += raw[++i];
    } else if (quote == '"' && c == '"') {
      quote = 0;
    } else if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> read_os_release(FileSystem& files, const std::filesystem::path& root) {
  // The paths are relative because joining an absolute path to `root` would discard `root`.
  for (const char* relative : {"etc/os-release", "usr/lib/os-release"}) {
    FileRead text = files.read_file(root / relative, std::numeric_limits<std::uint64_t>::max());
    // The first readable file wins even if it holds no usable name; the second is then not tried.
    if (text.ok()) return std::move(text.bytes);
  }
  return std::nullopt;
}

bool has_visible_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

std::optional<std::string> os_release_name(std::string_view os_release) {
  std::optional<std::string> pretty_name;
  std::optional<std::string> name;
  std::size_t start = 0;
  while (start < os_release.size()) {
    std::size_t end = os_release.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string_view::npos) end = os_release.size();
    const std::string_view line = trim(os_release.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    if (key != "PRETTY_NAME" && key != "NAME") continue;
    std::string value = unquote(line.substr(equals + 1));
    // An empty value is skipped, so PRETTY_NAME="" does not hide NAME, nor does it erase an
    // earlier value. Of several non-empty values for one key, the last wins.
    if (value.empty()) continue;
    (key == "PRETTY_NAME" ? pretty_name : name) = std::move(value);
  }
  return pretty_name ? pretty_name : name;
}

OsFacts current_os_facts() {
  OsFacts facts;
  char host[HOST_NAME_MAX + 1] = {};
  // gethostname may leave a truncated name without its terminator; the zeroed last byte, kept out
  // of the size passed, ends the string in that case.
  if (::gethostname(host, sizeof host - 1) == 0) facts.hostname = host;
  struct utsname system {};
  if (::uname(&system) == 0) facts.machine = system.machine;
  return facts;
}

OsInfo collect_os_info(FileSystem& files) { return collect_os_info(files, current_os_facts()); }

OsInfo collect_os_info(FileSystem& files, const OsFacts& facts) {
  OsInfo info;
  info.platform = "linux";
  const auto os_release = read_os_release(files, facts.root);
  const auto name = os_release ? os_release_name(*os_release) : std::nullopt;
  info.name = to_valid_utf8(name.value_or("Linux"));
  info.build = 0;
  info.windows11 = false;
  // The check only chooses the fallback: a host name with some visible character is kept with its
  // surrounding blanks.
  info.hostname = has_visible_character(facts.hostname) ? to_valid_utf8(facts.hostname) : "Linux PC";
  info.arch = facts.machine.empty() ? "unknown" : to_valid_utf8(facts.machine);
  info.material = false;
  return info;
}

Json to_json(const OsInfo& info) {
  Json json = Json::object();
  json["platform"] = info.platform;
  json["name"] = info.name;
  json["build"] = info.build;
  json["windows11"] = info.windows11;
  json["hostname"] = info.hostname;
  json["arch"] = info.arch;
  json["material"] = info.material;
  return json;
}

}  // namespace qorvex
