// The file and font commands of the front end's exports and support screen:
//   file_save   {path, data (base64)}        -> null        "FILE_INVALID", "FILE_WRITE_FAILED: ..."
//   file_read   {path, maxBytes}             -> base64 text  "FILE_TOO_LARGE", "FILE_READ_FAILED: ..."
//   system_font {names}                      -> base64 text of the first font found, or null
// All three run as tasks. `file_save` and `file_read` act only on paths the user picked in
// a save or open dialog of this run (see FileGrants); any other path is refused with
// "FILE_WRITE_FAILED: " or "FILE_READ_FAILED: " and a reason, and nothing is touched.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class FileGrants;
class FileSystem;

// `grants` and `files` must outlive the dispatcher's last call.
void register_file_commands(Dispatcher& dispatcher, FileGrants& grants, FileSystem& files);

}  // namespace qorvex
