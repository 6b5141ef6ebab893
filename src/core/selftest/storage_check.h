// The check of the atomic file write that every stored document relies on.
#pragma once

#include "core/selftest/check_outcome.h"

#include <filesystem>
#include <string>

namespace qorvex {

class FileSystemHooks;

struct StorageCheckPlace {
  std::filesystem::path temp_folder;  // the system's temporary folder
  unsigned long pid = 0;              // names the scratch folder "qorvex-self-test-<pid>"
  std::string data_root;              // reported as "dataRoot"; its folder is not looked at
};

// Writes a document atomically into a scratch folder, replaces it, reads it back and
// counts what is left in the folder, then removes the folder whatever happened.
CheckOutcome check_storage(const StorageCheckPlace& place, FileSystemHooks& hooks);

}  // namespace qorvex
