// The diagnostics commands: diagnostics_append (on the calling thread), diagnostics_tail
// and diagnostics_write (tasks). Their bodies are in diagnostics_commands.h.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class DataFolders;
class DiagnosticsLog;

// `folders` and `log` must outlive the dispatcher's last call.
void register_diag_commands(Dispatcher& dispatcher, DataFolders& folders, DiagnosticsLog& log);

}  // namespace qorvex
