// A vault over a scratch folder with a transparent fake protector, for the vault tests.
#pragma once

#include "core/secure/secure_store.h"
#include "core/folders/data_folders.h"
#include "platform/app_folders.h"
#include "platform/linux/posix_file_system.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace qorvex::testing {

// Wraps the bytes in a readable envelope that names the entropy, so a test can see what
// reached the disk; anything else is refused like a damaged blob.
class FakeProtector final : public DataProtector {
 public:
  // Read on each protect call, so a test can switch it on and off mid-way. Unprotecting ignores
  // it, which keeps earlier items readable. It is atomic because the store may be used from
  // several threads.
  std::atomic<bool> fail_protect{false};

  // With entropy "k", the text "token" becomes "[fake|k]token".
  Result<std::string> protect(std::string_view plain, std::string_view entropy) override {
    if (fail_protect) return Error{"SECRET_PROTECT_FAILED: fake failure"};
    return envelope(entropy) + std::string(plain);
  }
  Result<std::string> unprotect(std::string_view blob, std::string_view entropy) override {
    const std::string head = envelope(entropy);
    // A blob shorter than the envelope yields a shorter slice and compares unequal, so empty and
    // truncated input is refused without reading out of range.
    if (blob.substr(0, head.size()) != head) return Error{"SECRET_UNPROTECT_FAILED: not a blob of this key"};
    return std::string(blob.substr(head.size()));
  }
  // Static, so tests can build the expected file bytes without a protector.
  static std::string envelope(std::string_view entropy) { return "[fake|" + std::string(entropy) + "]"; }
};

class FakeAppFolders final : public AppFolders {
 public:
  explicit FakeAppFolders(std::filesystem::path root) : root_(std::move(root)) {}
  // Makes both folder lookups fail, as for a user without a home folder.
  std::atomic<bool> unavailable{false};

  Result<std::filesystem::path> roaming_data_dir() override {
    if (unavailable) return Error{"no home folder"};
    return root_ / "roaming" / "uz.qorvex.companion";
  }
  Result<std::filesystem::path> local_data_dir() override {
    if (unavailable) return Error{"no home folder"};
    return root_ / "local" / "uz.qorvex.companion";
  }

 private:
  std::filesystem::path root_;
};

class VaultTest : public ::testing::Test {
 protected:
  // Must stay in step with FakeAppFolders::roaming_data_dir; tests use it to inspect the disk
  // without asking the store.
  std::filesystem::path vault_dir() const { return scratch_.path() / "roaming" / "uz.qorvex.companion" / "vault"; }
  std::filesystem::path item_file(const std::string& name) const { return vault_dir() / (name + ".bin"); }

  // A missing file reads as an empty string.
  std::string read_item_file(const std::string& name) const {
    std::ifstream in(item_file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Bypasses the store to plant damaged or foreign bytes. The temporary stream closes at the end
  // of the statement, so the bytes are on disk before the next call.
  void write_item_file(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(vault_dir());
    std::ofstream(item_file(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // Order matters: each member below is built from ones declared above it, and destruction runs in
  // reverse, so the store goes first and the scratch folder last.
  ScratchDir scratch_;
  FakeAppFolders app_folders_{scratch_.path()};
  PosixFileSystem files_;
  DataFolders folders_{app_folders_, files_};
  FakeProtector protector_;
  SecureStore store_{folders_, protector_};
};

}  // namespace qorvex::testing
