// The application core's own commands: documents, vault and secrets, diagnostics, OS facts.
#pragma once

#include "core/commands/dispatcher.h"

namespace qorvex {

class DataFolders;
class DiagnosticsLog;
class KvStore;
class SecureStore;

struct CoreState {
  DataFolders& folders;
  KvStore& store;
  SecureStore& secure;
  DiagnosticsLog& log;
};

void register_core_commands(Dispatcher& dispatcher, CoreState& state);

}  // namespace qorvex
