/*
 * Registers three commands that turn JSON arguments into calls on the file system, with file
 * contents passed as base64 text in both directions. Saving and reading ask FileGrants first, each
 * for its own kind of access, and then go through the user file functions. The font command asks
 * for no grant, as it takes names to search for and not paths.
 */
#include "core/files/file_commands.h"

#include "core/files/file_grants.h"
#include "core/files/system_fonts.h"
#include "core/files/user_files.h"
#include "core/dispatch/with_args.h"
#include "base/base64.h"
#include "base/error_codes.h"

namespace qorvex {

void register_file_commands(Dispatcher& d, FileGrants& grants, FileSystem& files) {
  d.add({"file_save", RunOn::Task,
         [&grants, &files](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&](const std::string& path, const std::string& data) -> CommandResult {
                 // Decoding comes before the grant check, so malformed base64 gives kFileInvalid
                 // whatever the path is.
                 auto bytes = base64_decode_strict(data);
                 if (!bytes) return make_error(error_code::kFileInvalid);
                 if (!grants.allows(path, FileGrants::Access::Write))
                   return make_error(error_code::kFileWriteFailed, "the path was not chosen in a save dialog");
                 if (Status saved = save_user_file(files, path, *bytes); !saved.ok()) return saved.error_value();
                 return Json(nullptr);
               },
               a.text("path"), a.text("data"));
         },
         job_failure(error_code::kFileWriteFailed)});
  d.add({"file_read", RunOn::Task,
         [&grants, &files](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&](const std::string& path, uint64_t max_bytes) -> CommandResult {
                 if (!grants.allows(path, FileGrants::Access::Read))
                   return make_error(error_code::kFileReadFailed, "the path was not chosen in an open dialog");
                 auto bytes = read_user_file(files, path, max_bytes);
                 if (!bytes) return bytes.error_value();
                 // `maxBytes` limits the raw bytes, not this text, which is a third longer: 3
                 // bytes become 4 characters.
                 return Json(base64_encode(*bytes));
               },
               a.text("path"), a.unsigned_integer("maxBytes"));
         },
         job_failure(error_code::kFileReadFailed)});
  d.add({"system_font", RunOn::Task, [&files](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&files](const std::vector<std::string>& names) -> CommandResult {
                 auto font = find_font_file(files, names, system_font_folders());
                 // A font that is not found is a normal answer, null, not an error.
                 if (!font) return Json(nullptr);
                 return Json(base64_encode(*font));
               },
               a.text_list("names"));
         }});
}

}  // namespace qorvex
