// The diagnostics log: one plain-text file "qorvex.log" per user, written by the native
// side (source "native") and by the front end (source "webview"), one entry per line:
//   2024-05-01T09:03:07.042Z webview <text>
// Once the file passes 1 MiB, the next append first moves it to "qorvex.log.1"
// (replacing an older one), so at most two generations exist.
#pragma once

#include "core/folders/data_folders.h"
#include "core/folders/data_folders.h"
#include "platform/file_system.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// The live log file in the "Diagnostics" folder, and the name rotation gives its older
// generation.
inline constexpr std::string_view kLogFileName = "qorvex.log";
inline constexpr std::string_view kOlderLogFileName = "qorvex.log.1";

// A file bigger than this is rotated before the next append; one of exactly this size is not.
inline constexpr std::uintmax_t kLogRotateAboveBytes = 0x100000;
// A line's text keeps at most this many Unicode scalar values.
inline constexpr std::size_t kMaxLogTextScalars = 2000;
// A tail answers at most this many lines.
inline constexpr std::uint64_t kMaxLogTailLines = 2000;

using WallClock = std::function<std::chrono::system_clock::time_point()>;

class DiagnosticsLog {
 public:
  // `clock` gives the time stamped on each line; the system clock when empty.
  explicit DiagnosticsLog(WallClock clock = {});
  DiagnosticsLog(const DiagnosticsLog&) = delete;
  DiagnosticsLog& operator=(const DiagnosticsLog&) = delete;

  // Names the log file and the file system it is on. Only the first call takes effect
  // (returns true); until then appends do nothing and tails answer an empty text.
  // `files` must outlive the log.
  bool set_file(std::filesystem::path file, FileSystem& files);
  std::optional<std::filesystem::path> file() const;

  // Appends one line. Never fails towards the caller: with no file, a failed rotation,
  // open or write, the line is dropped. Appends of all logs of the process are
  // serialised under one lock, so lines never interleave and rotation never splits one.
  void append_line(std::string_view source, std::string_view text);

  // The last min(max_lines, 2000) lines of the current file (never the older
  // generation), joined by line feeds. Any failure gives an empty text.
  std::string tail(std::uint64_t max_lines) const;

 private:
  WallClock clock_;
  std::once_flag file_once_;
  std::filesystem::path file_;  // written once, before has_file_ is set
  FileSystem* files_ = nullptr;  // likewise
  std::atomic<bool> has_file_{false};
};

// The log of this process, shared by the logging facade's sink and the commands.
DiagnosticsLog& process_diagnostics_log();

// Points `log` at "qorvex.log" in the "Diagnostics" folder, creating the folder. When the
// folder cannot be made the run keeps no log file; that is no error for the caller.
void open_diagnostics_log(DataFolders& folders, DiagnosticsLog& log);

// Control characters (U+0000-U+001F, U+007F-U+009F) become blanks and the text is cut
// after 2000 Unicode scalar values. Ill-formed UTF-8 becomes U+FFFD, so the file stays
// readable as UTF-8.
std::string sanitize_log_text(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC; times before 1970 are written as 1970-01-01T00:00:00.000Z.
std::string format_log_time(std::chrono::system_clock::time_point time);

}  // namespace qorvex
