#include "core/diag/diagnostics_commands.h"

#include "platform/files.h"
#include "base/error_codes.h"

namespace qorvex {
namespace {

// A document under one of the log's own names would replace the log, so those names are
// refused. Names on this file system are case-sensitive, so only the exact names collide.
bool is_log_file_name(const std::string& name) { return name == kLogFileName || name == kOlderLogFileName; }

}  // namespace

CommandResult diagnostics_append(DiagnosticsLog& log, const std::string& line) {
  log.append_line("webview", line);
  return Json(nullptr);
}

CommandResult diagnostics_tail(const DiagnosticsLog& log, std::uint64_t max_lines) {
  return Json(log.tail(max_lines));
}

CommandResult diagnostics_write(DataFolders& folders, const std::string& name, const std::string& content) {
  if (auto valid = check_name(name, kMaxDiagnosticsNameLength); !valid.ok()) return valid.error_value();
  if (is_log_file_name(name)) return make_error(error_code::kInvalidName);
  if (content.size() > kMaxDiagnosticsDocumentBytes) return make_error(error_code::kDiagnosticsTooLarge);
  auto root = folders.ensure_app_data_dir();
  if (!root.ok()) return root.error_value();

  const auto path = join_file_name(join_file_name(*root, "Diagnostics"), name);
  if (auto written = folders.files().write_atomically(path, content); !written.ok()) {
    return make_error(error_code::kDiagnosticsWriteFailed, written.error());
  }
  return Json(nullptr);
}

}  // namespace qorvex
