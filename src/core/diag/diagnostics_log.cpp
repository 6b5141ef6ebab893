/*
 * Builds one stamped line from a source and a text, appends it to a file, and reads that file's
 * last lines back. set_file has to come first: it stores the path and the file system, then raises
 * an atomic flag that append_line, tail and file() test before they touch either. An append takes
 * the process-wide lock, tests the size and perhaps renames the file, then stamps and filters the
 * text and writes it in one call.
 */
#include "core/diag/diagnostics_log.h"

#include "platform/files.h"
#include "base/utf8.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// One lock for every append of the process: the rotation test, rename, open, write and
// close happen as one step.
std::mutex g_append_mutex;

// Expects one whole, non-empty UTF-8 sequence. A no-break space, C2 A0, is kept because A0 lies
// above 9F.
bool is_control(std::string_view scalar) {
  const auto first = static_cast<unsigned char>(scalar[0]);
  if (scalar.size() == 1) return first < 0x20 || first == 0x7F;
  // U+0080-U+009F are encoded as C2 80 to C2 9F.
  return scalar.size() == 2 && first == 0xC2 && static_cast<unsigned char>(scalar[1]) <= 0x9F;
}

// The caller holds g_append_mutex. A file that cannot be described, such as one not created yet,
// is left alone.
void rotate_if_large(FileSystem& files, const fs::path& file) {
  auto info = files.describe(file);
  if (!info.ok() || info->size <= kLogRotateAboveBytes) return;
  fs::path older = file;
  // Swaps only the last extension, so "qorvex.log" becomes "qorvex.log.1". This has to stay equal
  // to kOlderLogFileName, which diagnostics_write refuses as a document name.
  older.replace_extension("log.1");
  static_cast<void>(files.rename(file, older));  // a failed rotation leaves the line to the current file
}

}  // namespace

DiagnosticsLog::DiagnosticsLog(WallClock clock) : clock_(std::move(clock)) {
  // Calling an empty std::function would throw on the first append.
  if (!clock_) clock_ = [] { return system_clock::now(); };
}

bool DiagnosticsLog::set_file(fs::path file, FileSystem& files) {
  bool taken = false;
  std::call_once(file_once_, [&] {
    file_ = std::move(file);
    files_ = &files;
    // Stored last, with release order: a thread that loads true with acquire order also sees file_
    // and files_ complete, so readers need no lock for them.
    has_file_.store(true, std::memory_order_release);
    taken = true;
  });
  return taken;
}

std::optional<fs::path> DiagnosticsLog::file() const {
  if (!has_file_.load(std::memory_order_acquire)) return std::nullopt;
  return file_;
}

void DiagnosticsLog::append_line(std::string_view source, std::string_view text) {
  if (!has_file_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(g_append_mutex);
  rotate_if_large(*files_, file_);
  // The clock is read under the lock, so stamps are taken in the order the lines are written.
  std::string line = format_log_time(clock_());
  line += ' ';
  line += source;
  line += ' ';
  line += sanitize_log_text(text);
  line += '\n';
  static_cast<void>(files_->append(file_, line));  // a line the disk refuses is lost, not retried
}

std::string DiagnosticsLog::tail(std::uint64_t max_lines) const {
  if (!has_file_.load(std::memory_order_acquire)) return {};
  FileRead content = files_->read_file(file_, std::numeric_limits<std::uint64_t>::max());
  if (!content.ok() || to_valid_utf8(content.bytes) != content.bytes) return {};
  const std::string_view text = content.bytes;

  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A closing line feed adds no empty line: "a\nb\n" gives "a" and "b", because start then equals
  // the size.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }

  // The minimum is taken in 64 bits before narrowing. With 3000 lines and max_lines 5000, keep is
  // 2000 and first is 1000; max_lines 0 gives an empty text.
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>({max_lines, kMaxLogTailLines, lines.size()}));
  const std::size_t first = lines.size() - keep;
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

DiagnosticsLog& process_diagnostics_log() {
  static DiagnosticsLog log;
  return log;
}

void open_diagnostics_log(DataFolders& folders, DiagnosticsLog& log) {
  auto dir = folders.diagnostics_dir();
  if (dir.ok()) log.set_file(join_file_name(*dir, kLogFileName), folders.files());
}

std::string sanitize_log_text(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::string out;
  out.reserve(std::min(valid.size(), kMaxLogTextScalars * 4));
  std::size_t pos = 0;
  // Counts scalars, not bytes. The repair above has to come first, since the sequence length is
  // taken from the lead byte alone and must not reach past the end.
  for (std::size_t count = 0; pos < valid.size() && count < kMaxLogTextScalars; ++count) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(valid[pos]));
    const std::string_view scalar(valid.data() + pos, length);
    if (is_control(scalar)) {
      out += ' ';
    } else {
      out += scalar;
    }
    pos += length;
  }
  return out;
}

std::string format_log_time(system_clock::time_point time) {
  auto ms = floor<milliseconds>(time);
  // Clamped before the split into day and clock, so no field below can be negative.
  if (ms < sys_time<milliseconds>{}) ms = sys_time<milliseconds>{};
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss clock{ms - day};
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return buffer;
}

}  // namespace qorvex
