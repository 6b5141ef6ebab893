#include "core/files/system_fonts.h"

#include "platform/files.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Font trees are shallow; the bounds only keep a looping link or a huge tree from
// holding the command up.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxEntries = 200000;

std::optional<fs::path> absolute_env(const FontEnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::vector<std::string> split_colons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(':', start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Every entry below `folder` whose name is one of `wanted`, by name, in the order found:
// each entry before what lies inside it. Folders that cannot be listed are passed over.
// `seen` counts the entries of the whole walk.
void collect_matches(FileSystem& files, const fs::path& folder, int depth, const std::set<std::string>& wanted,
                     std::map<std::string, std::vector<fs::path>>& found, std::size_t& seen) {
  auto entries = files.list_folder(folder);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) {
    if (++seen > kMaxEntries) return;
    const fs::path path = join_file_name(folder, entry.name);
    if (wanted.count(entry.name) != 0) found[entry.name].push_back(path);
    if (entry.kind == FolderEntry::Kind::kFolder && depth < kMaxDepth)
      collect_matches(files, path, depth + 1, wanted, found, seen);
  }
}

}  // namespace

std::vector<FontFolder> system_font_folders(const FontEnvLookup& env) {
  if (auto windir = env("WINDIR"); windir && !windir->empty()) {
    return {FontFolder{fs::path(*windir) / "Fonts", false}};
  }
  std::vector<fs::path> roots;
  const auto home = absolute_env(env, "HOME");
  if (auto data_home = absolute_env(env, "XDG_DATA_HOME")) {
    roots.push_back(*data_home / "fonts");
  } else if (home) {
    roots.push_back(*home / ".local" / "share" / "fonts");
  }
  if (home) roots.push_back(*home / ".fonts");
  auto data_dirs = env("XDG_DATA_DIRS");
  if (!data_dirs || data_dirs->empty()) data_dirs = "/usr/local/share:/usr/share";
  for (const auto& dir : split_colons(*data_dirs)) {
    fs::path path(dir);
    if (path.is_absolute()) roots.push_back(path / "fonts");
  }

  std::vector<FontFolder> folders;
  std::set<fs::path> seen;
  for (const auto& root : roots) {
    if (seen.insert(root.lexically_normal()).second) folders.push_back(FontFolder{root, true});
  }
  return folders;
}

std::vector<FontFolder> system_font_folders() {
  return system_font_folders([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

bool is_plain_font_name(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::optional<std::string> find_font_file(FileSystem& files, const std::vector<std::string>& names,
                                          const std::vector<FontFolder>& folders) {
  std::set<std::string> wanted;
  for (const auto& name : names)
    if (is_plain_font_name(name)) wanted.insert(name);
  if (wanted.empty()) return std::nullopt;

  // Candidates per name: the folders in order, a tree's matches in the order it is walked.
  std::map<std::string, std::vector<fs::path>> candidates;
  for (const auto& folder : folders) {
    if (folder.with_subfolders) {
      std::size_t seen = 0;
      collect_matches(files, folder.path, 0, wanted, candidates, seen);
    } else {
      for (const auto& name : wanted) candidates[name].push_back(join_file_name(folder.path, name));
    }
  }

  for (const auto& name : names) {
    auto it = candidates.find(name);
    if (it == candidates.end()) continue;
    for (const auto& path : it->second) {
      // The read passes over anything but a regular file: a pipe with a font's name
      // would otherwise block it.
      FileRead font = files.read_file(path, std::numeric_limits<std::uint64_t>::max());
      if (font.ok()) return std::move(font.bytes);
    }
  }
  return std::nullopt;
}

}  // namespace qorvex
