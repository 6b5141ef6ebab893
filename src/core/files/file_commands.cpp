#include "core/files/file_commands.h"

#include "core/files/file_grants.h"
#include "core/files/system_fonts.h"
#include "core/files/user_files.h"
#include "base/base64.h"
#include "base/error_codes.h"

namespace qorvex {

void register_file_commands(Dispatcher& d, FileGrants& grants, FileSystem& files) {
  d.add({"file_save", RunOn::Task,
         [&grants, &files](const ArgReader& a, const CallContext&) -> CommandResult {
           auto path = a.text("path");
           if (!path) return path.error_value();
           auto data = a.text("data");
           if (!data) return data.error_value();
           auto bytes = base64_decode_strict(*data);
           if (!bytes) return make_error(error_code::kFileInvalid);
           if (!grants.allows(*path, FileGrants::Access::Write))
             return make_error(error_code::kFileWriteFailed, "the path was not chosen in a save dialog");
           if (Status saved = save_user_file(files, *path, *bytes); !saved.ok()) return saved.error_value();
           return Json(nullptr);
         },
         job_failure(error_code::kFileWriteFailed)});
  d.add({"file_read", RunOn::Task,
         [&grants, &files](const ArgReader& a, const CallContext&) -> CommandResult {
           auto path = a.text("path");
           if (!path) return path.error_value();
           auto max_bytes = a.unsigned_integer("maxBytes");
           if (!max_bytes) return max_bytes.error_value();
           if (!grants.allows(*path, FileGrants::Access::Read))
             return make_error(error_code::kFileReadFailed, "the path was not chosen in an open dialog");
           auto bytes = read_user_file(files, *path, *max_bytes);
           if (!bytes) return bytes.error_value();
           return Json(base64_encode(*bytes));
         },
         job_failure(error_code::kFileReadFailed)});
  d.add({"system_font", RunOn::Task, [](const ArgReader& a, const CallContext&) -> CommandResult {
           auto names = a.text_list("names");
           if (!names) return names.error_value();
           auto font = find_font_file(*names, system_font_folders());
           if (!font) return Json(nullptr);
           return Json(base64_encode(*font));
         }});
}

}  // namespace qorvex
