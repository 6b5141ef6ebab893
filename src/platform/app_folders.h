// The per-user application data folders, as the operating system names them.
#pragma once

#include "base/result.h"

#include <filesystem>

namespace qorvex {

// Where the program keeps its per-user files. Both folders already carry the application
// identifier as their last component. Resolving never creates anything: the caller
// creates the folder when it needs it. An error holds the reason the folder cannot be
// named (for example a missing home folder); callers put their own code in front of it.
// Safe to call from any thread.
class AppFolders {
 public:
  virtual ~AppFolders() = default;

  // Folder for documents that follow the user: settings, documents, vault, diagnostics.
  virtual Result<std::filesystem::path> roaming_data_dir() = 0;
  // Folder for bulky or machine-bound files: firmware downloads, the notification icon.
  virtual Result<std::filesystem::path> local_data_dir() = 0;
};

}  // namespace qorvex
