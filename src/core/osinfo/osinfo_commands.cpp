/*
 * Registers os_info, which gathers the facts anew on each call through `files`, captured by
 * reference and therefore needed until the last call.
 */
#include "core/osinfo/osinfo_commands.h"

#include "core/osinfo/os_info.h"

namespace qorvex {

void register_osinfo_commands(Dispatcher& d, FileSystem& files) {
  d.add({"os_info", RunOn::Main, [&files](const ArgReader&, const CallContext&) -> CommandResult {
           return to_json(collect_os_info(files));
         }});
}

}  // namespace qorvex
