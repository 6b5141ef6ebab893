/*
 * Registers the commands that append to, read back and write diagnostics, each handler reading its
 * typed arguments and passing them to the function that does the work.
 */
#include "core/diag/diag_commands.h"

#include "core/diag/diagnostics_commands.h"
#include "core/dispatch/with_args.h"

namespace qorvex {

// The handlers keep references to `folders` and `log`, so both must outlive the dispatcher.
void register_diag_commands(Dispatcher& d, DataFolders& folders, DiagnosticsLog& log) {
  d.add({"diagnostics_append", RunOn::Main, [&log](const ArgReader& a, const CallContext&) {
           return with_args([&](const std::string& line) { return diagnostics_append(log, line); }, a.text("line"));
         }});
  // This entry has a second callable, which ignores the text it is given and answers with a fixed
  // JSON string instead of an error.
  d.add({"diagnostics_tail", RunOn::Task,
         [&log](const ArgReader& a, const CallContext&) {
           return with_args([&](std::uint64_t max_lines) { return diagnostics_tail(log, max_lines); },
                            a.unsigned_integer("maxLines"));
         },
         [](const std::string&) -> CommandResult { return Json(""); }});
  d.add({"diagnostics_write", RunOn::Task, [&folders](const ArgReader& a, const CallContext&) {
           return with_args(
               [&](const std::string& name, const std::string& content) { return diagnostics_write(folders, name, content); },
               a.text("name"), a.text("content"));
         }});
}

}  // namespace qorvex
