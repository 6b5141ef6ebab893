// os_info: the operating system's facts, on the calling thread.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "platform/file_system.h"

namespace qorvex {

void register_osinfo_commands(Dispatcher& dispatcher, FileSystem& files);

}  // namespace qorvex
