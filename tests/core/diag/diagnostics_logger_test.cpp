/*
 * Tests logging in two parts: which records reach the diagnostics file, and how records pass
 * through a facade to its one installed sink. The file tests use a fixed clock and a fresh scratch
 * directory, so they can compare whole lines of text. The facade tests use a sink that keeps what
 * it receives in memory. There, install must come before record, or the record is dropped.
 */
#include "core/diag/diagnostics_logger.h"
#include "base/log.h"
#include "platform/linux/posix_file_system.h"
#include "base/log.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex {
namespace {

PosixFileSystem files;

namespace fs = std::filesystem;
using testing::read_file;
using namespace std::chrono;

// Nine hours after midnight on 1 May 2024, which gives the stamp 2024-05-01T09:00:00.000Z in the
// expected line.
const system_clock::time_point kFixedTime = sys_days{year{2024} / 5 / 1} + hours{9};

TEST(DiagnosticsLogger, KeepsOwnRecordsOfInfoAndAbove) {
  struct Case {
    LogLevel level;
    const char* target;
    const char* written;  // nullptr: dropped
  };
  // Level and target must both pass. The near misses are a target in another case and one that is
  // a letter short, both at levels that would otherwise be kept.
  const Case cases[] = {
      {LogLevel::Info, "qorvex_lib::serial", "INFO connected"},
      {LogLevel::Warn, "qorvex_lib::shell", "WARN connected"},
      {LogLevel::Error, "qorvex_lib", "ERROR connected"},
      {LogLevel::Info, "qorvex", "INFO connected"},
      {LogLevel::Debug, "qorvex_lib", nullptr},
      {LogLevel::Trace, "qorvex_lib", nullptr},
      {LogLevel::Warn, "webview_framework", nullptr},
      {LogLevel::Error, "Qorvex_lib", nullptr},
      {LogLevel::Info, "qorve", nullptr},
      {LogLevel::Info, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(log_level_name(c.level)) + " " + c.target);
    // A new directory for each case means the file holds one record at most, so a dropped record
    // must read back as empty text.
    testing::ScratchDir scratch;
    DiagnosticsLog log([] { return kFixedTime; });
    log.set_file(scratch / "qorvex.log", files);
    DiagnosticsLogger logger(log);

    EXPECT_EQ(logger.enabled(c.level, c.target), c.written != nullptr);
    logger.log(c.level, c.target, "connected");
    const std::string expected = c.written ? std::string("2024-05-01T09:00:00.000Z native ") + c.written + "\n" : "";
    EXPECT_EQ(read_file(scratch / "qorvex.log"), expected);
  }
}

class RecordingSink : public LogSink {
 public:
  // Refuses by target alone, so any filtering by level seen in these tests is done by the facade.
  bool enabled(LogLevel, std::string_view target) const override { return target != "ignored"; }
  void log(LogLevel level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex);
    records.push_back(std::string(log_level_name(level)) + " " + std::string(target) + " " + std::string(message));
  }
  std::mutex mutex;
  std::vector<std::string> records;
};

TEST(LogFacade, DropsEverythingUntilInstalledThenFiltersByMaximumLevel) {
  LogFacade facade;
  EXPECT_EQ(facade.max_level(), LogLevel::Off);
  facade.record(LogLevel::Error, "qorvex_lib", "before install");  // must not crash or reach anyone

  RecordingSink sink;
  ASSERT_TRUE(facade.install(sink, LogLevel::Warn));
  EXPECT_EQ(facade.max_level(), LogLevel::Warn);

  RecordingSink second;
  EXPECT_FALSE(facade.install(second, LogLevel::Trace)) << "a second install changes nothing";
  EXPECT_EQ(facade.max_level(), LogLevel::Warn);

  facade.record(LogLevel::Error, "qorvex_lib", "one");
  facade.record(LogLevel::Warn, "other", "two");
  facade.record(LogLevel::Info, "qorvex_lib", "over the maximum");
  facade.record(LogLevel::Error, "ignored", "refused by the sink");
  facade.record(LogLevel::Off, "qorvex_lib", "not a level of a record");
  EXPECT_EQ(sink.records, (std::vector<std::string>{"ERROR qorvex_lib one", "WARN other two"}));
  EXPECT_TRUE(second.records.empty());
}

TEST(LogFacade, ConcurrentInstallsLetExactlyOneWin) {
  LogFacade facade;
  RecordingSink sinks[8];
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (auto& sink : sinks) {
    // A thread whose install loses still records at once, and its record must land in the winner's
    // sink: eight threads, eight records in total.
    threads.emplace_back([&] {
      if (facade.install(sink, LogLevel::Info)) ++winners;
      facade.record(LogLevel::Info, "qorvex_lib", "after install");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners, 1);
  std::size_t recorded = 0;
  // The records are read without the mutex, which is possible only because the threads have been
  // joined.
  for (const auto& sink : sinks) recorded += sink.records.size();
  EXPECT_EQ(recorded, 8u) << "every install returns only once a sink is in place";
}

}  // namespace
}  // namespace qorvex
