// The application's data folders inside a scratch folder, laid out as on the machine
// ("<base>/roaming/uz.qorvex.companion", "<base>/local/uz.qorvex.companion"); resolution
// can be made to fail as it does without a home folder.
#pragma once

#include "platform/app_folders.h"

#include <filesystem>

namespace qorvex::testing {

class ScratchAppFolders : public AppFolders {
 public:
  explicit ScratchAppFolders(const std::filesystem::path& base)
      : roaming_(base / "roaming" / "uz.qorvex.companion"), local_(base / "local" / "uz.qorvex.companion") {}

  Result<std::filesystem::path> roaming_data_dir() override {
    ++roaming_calls;
    if (fail) return Error{"HOME is not set"};
    return roaming_;
  }
  Result<std::filesystem::path> local_data_dir() override {
    if (fail) return Error{"HOME is not set"};
    return local_;
  }

  // Where roaming_data_dir() points, whether or not it fails.
  const std::filesystem::path& roaming() const { return roaming_; }

  bool fail = false;
  int roaming_calls = 0;

 private:
  std::filesystem::path roaming_;
  std::filesystem::path local_;
};

}  // namespace qorvex::testing
