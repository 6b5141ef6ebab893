/*
 * Proves that an atomic write can create a document and then replace it, with nothing else left in
 * the folder. The inner function does the work and stops at the first failure, while a guard
 * object in the outer one removes the scratch folder once the outcome is built. The process id in
 * the folder's name keeps processes running at the same time apart.
 */
#include "core/selftest/storage_check.h"

#include "platform/files.h"

#include <system_error>

namespace qorvex {
namespace {

// Both documents are 14 bytes long and differ in one digit, so the content has to be compared to
// see that the replacement took effect.
constexpr std::string_view kFirstDocument = R"({"revision":1})";
constexpr std::string_view kSecondDocument = R"({"revision":2})";

// Every entry counts, also one that cannot be read; a folder that cannot be listed holds 0.
std::size_t entries_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  std::size_t count = 0;
  while (!ec && it != end) {
    ++count;
    // A failure sets `ec` and ends the loop with the count so far, without throwing.
    it.increment(ec);
  }
  return count;
}

CheckOutcome write_and_replace(const std::filesystem::path& folder, const std::string& data_root, FileSystemHooks& hooks) {
  const auto document = join_file_name(folder, "document.json");
  if (auto written = atomic_write(document, kFirstDocument, hooks); !written)
    return CheckOutcome::failure("write: " + written.error());
  if (auto replaced = atomic_write(document, kSecondDocument, hooks); !replaced)
    return CheckOutcome::failure("replace: " + replaced.error());
  auto read = read_whole_file(document);
  if (!read) return CheckOutcome::failure("read: " + read.error());
  if (*read != kSecondDocument) return CheckOutcome::failure("the replaced document was lost");
  // Only document.json may remain; one temporary file beside it would make the count 2.
  if (const auto left = entries_in(folder); left != 1)
    return CheckOutcome::failure(std::to_string(left) + " files left behind by the atomic write");
  Json data = Json::object();
  data["dataRoot"] = data_root;
  return CheckOutcome::success("atomic write and replace", std::move(data));
}

}  // namespace

CheckOutcome check_storage(const StorageCheckPlace& place, FileSystemHooks& hooks) {
  // The scratch folder goes however the check ends, also when it ends by an exception.
  struct RemovedAtEnd {
    std::filesystem::path folder;
    ~RemovedAtEnd() {
      std::error_code ignored;
      // Uses the overload that does not throw for file errors, because an exception leaving a
      // destructor would end the program.
      std::filesystem::remove_all(folder, ignored);
    }
  } scratch{join_file_name(place.temp_folder, "qorvex-self-test-" + std::to_string(place.pid))};
  return write_and_replace(scratch.folder, place.data_root, hooks);
}

}  // namespace qorvex
