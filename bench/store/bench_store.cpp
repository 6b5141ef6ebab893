// The document store's cost: a durable kv_set of a 4 KiB document (written, flushed and
// renamed into place, folder flushed), kv_load_all of 200 documents, and for the large
// tasks and journal documents (4 and 8 MiB) a whole kv_set beside a kv_patch of one small
// edit, which reads, checks and hashes the stored text before the same durable write.
#include "core/store/kv_store.h"
#include "core/crypto/digest.h"
#include "core/folders/data_folders.h"
#include "platform/linux/xdg_app_folders.h"
#include "platform/process_memory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

static void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  double median = samples[samples.size() / 2];
  double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  std::printf("%-34s median %9.1f us   p99 %9.1f us   (%zu runs)\n", what, median, p99, samples.size());
}

int main() {
  // As the program starts: each large read then takes fresh memory from the system, and the
  // figures count what that costs.
  qorvex::return_large_blocks_to_system();
  fs::path root = fs::temp_directory_path() / ("qorvex-bench-store-" + std::to_string(::getpid()));
  fs::create_directories(root);
  qorvex::XdgAppFolders os_folders(
      [&root](const char* name) -> std::optional<std::string> {
        std::string n = name;
        if (n == "HOME") return root.string();
        if (n == "XDG_CONFIG_HOME") return (root / "config").string();
        if (n == "XDG_DATA_HOME") return (root / "data").string();
        return std::nullopt;
      },
      "uz.qorvex.companion");
  qorvex::DataFolders folders(os_folders, qorvex::system_file_system());
  qorvex::KvStore store(folders);

  const std::string doc(4096, 'x');
  std::vector<double> writes;
  for (int i = 0; i < 200; ++i) {
    auto start = Clock::now();
    auto r = qorvex::kv_set(store, "qorvex.native.bench-" + std::to_string(i) + ".v1", doc);
    writes.push_back(micros(Clock::now() - start));
    if (!r) {
      std::fprintf(stderr, "kv_set failed: %s\n", r.error().c_str());
      return 1;
    }
  }
  report("kv_set, 4 KiB, durable", writes);

  std::vector<double> loads;
  for (int i = 0; i < 30; ++i) {
    auto start = Clock::now();
    auto all = qorvex::kv_load_all(store);
    loads.push_back(micros(Clock::now() - start));
    if (!all || all.value().size() != 200) {
      std::fprintf(stderr, "kv_load_all did not give 200 documents\n");
      return 1;
    }
  }
  report("kv_load_all, 200 documents of 4 KiB", loads);

  for (std::size_t mib : {4, 8}) {
    // A task list in JSON with Uzbek and Russian titles, as the page keeps it.
    std::string large = "[";
    while (large.size() < mib << 20) large += R"({"id":"t-0001","title":"Oʻzbekcha vazifa — задача 😀","done":false},)";
    large.back() = ']';
    const std::string key = "qorvex.native.large-" + std::to_string(mib) + ".v1";
    const std::string label = std::to_string(mib) + " MiB";

    std::vector<double> whole;
    for (int i = 0; i < 10; ++i) {
      auto start = Clock::now();
      auto r = qorvex::kv_set(store, key, large);
      whole.push_back(micros(Clock::now() - start));
      if (!r) {
        std::fprintf(stderr, "kv_set failed: %s\n", r.error().c_str());
        return 1;
      }
    }
    report(("kv_set, " + label + ", durable").c_str(), whole);

    // One task in the middle ticked off and back: "false" and "true" in turn, at the offset
    // the page would send (UTF-16 code units: one per code point, two beyond U+FFFF).
    const std::size_t byte = large.find("false", large.size() / 2);
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < byte; ++i) {
      const auto c = static_cast<unsigned char>(large[i]);
      if ((c & 0xC0) != 0x80) at += c >= 0xF0 ? 2 : 1;
    }
    std::string base = qorvex::sha256_hex(large);
    std::vector<double> patches;
    for (int i = 0; i < 10; ++i) {
      const std::vector<qorvex::TextEdit> edits{
          i % 2 == 0 ? qorvex::TextEdit{at, 5, "true"} : qorvex::TextEdit{at, 4, "false"}};
      auto start = Clock::now();
      auto r = qorvex::kv_patch(store, key, base, edits);
      patches.push_back(micros(Clock::now() - start));
      if (!r) {
        std::fprintf(stderr, "kv_patch failed: %s\n", r.error().c_str());
        return 1;
      }
      base = (*r)["digest"].get<std::string>();
    }
    report(("kv_patch, one edit, " + label).c_str(), patches);
  }
  fs::remove_all(root);
  return 0;
}
