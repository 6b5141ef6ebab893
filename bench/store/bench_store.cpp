// The document store's cost: a durable kv_set of a 4 KiB document (written, flushed and
// renamed into place, folder flushed) and kv_load_all of 200 documents.
#include "core/store/kv_store.h"
#include "core/folders/data_folders.h"
#include "platform/linux/xdg_app_folders.h"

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
  fs::remove_all(root);
  return 0;
}
