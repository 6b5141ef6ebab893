// The diagnostics commands of the front end.
#pragma once

#include "core/diag/diagnostics_log.h"
#include "core/folders/data_folders.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorvex {

// Diagnostics documents: names of 1 to 160 file-name characters, up to 512 KiB of text.
inline constexpr std::size_t kMaxDiagnosticsNameLength = 160;
inline constexpr std::size_t kMaxDiagnosticsDocumentBytes = 0x80000;

// Appends `line` to the log with source "webview". Always answers null.
CommandResult diagnostics_append(DiagnosticsLog& log, const std::string& line);

// The last lines of the current log file as one text; an empty text on any failure.
CommandResult diagnostics_tail(const DiagnosticsLog& log, std::uint64_t max_lines);

// Writes the document `name` into the "Diagnostics" folder, replacing it whole. Null.
// The log's own file names are no document names.
// Errors: "INVALID_NAME", "DIAGNOSTICS_TOO_LARGE", "PATH_UNAVAILABLE: ...",
// "DIAGNOSTICS_WRITE_FAILED: ...".
CommandResult diagnostics_write(DataFolders& folders, const std::string& name, const std::string& content);

}  // namespace qorvex
