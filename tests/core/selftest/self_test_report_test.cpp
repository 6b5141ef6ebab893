// The runner and its report: the exact text, the verdict and the exit codes.
#include "core/selftest/self_test_runner.h"

#include "scripted_clock.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qorvex {
namespace {

using std::chrono::microseconds;
using testing::ScriptedClock;

// Feeds run_self_test with canned checks, a fixed system description and a scripted clock, then
// reads back the report it wrote to a scratch folder. With the inputs fixed, the text and the exit
// code depend on the runner alone. The exit code is 0 when the required checks pass, 1 when one of
// them fails or throws, and 2 when the report cannot be written. The checks run before the report
// is written, so they run in that last case too.
Json stub_os() {
  Json os = Json::object();
  os["platform"] = "linux";
  os["name"] = "Debian GNU/Linux 12 (bookworm)";
  os["build"] = 0;
  os["windows11"] = false;
  // The byte 0xff cannot occur in UTF-8; the report must carry the replacement character in its
  // place and stay valid JSON.
  os["hostname"] = "desk\xff";
  os["arch"] = "x86_64";
  os["material"] = false;
  return os;
}

// The lambda holds its own copy of the path, so the returned sources do not depend on the
// parameter's lifetime.
ReportSources stub_sources(std::string executable = "/opt/qorvex/qorvex") {
  return {[executable] { return executable; }, stub_os};
}

// Without data the report entry has no "data" key at all, as "plain" shows below, while an empty
// array is written as [].
CheckFunction passes(std::string detail, std::optional<Json> data = std::nullopt) {
  return [detail, data] { return CheckOutcome::success(detail, data); };
}
CheckFunction fails(std::string detail) {
  return [detail] { return CheckOutcome::failure(detail); };
}

// Every kind of entry: data in another key order with nested objects and numbers, no
// data, an empty list, a failure, a check that throws, bytes that are not UTF-8, and the
// rounding of the running time.
TEST(SelfTestReport, IsWrittenByteForByte) {
  // The keys are out of order on purpose: the report sorts them by byte value, so "Beta" comes
  // before "alpha". The last number is the largest unsigned 64-bit value and must not pass through
  // a double, which would round it.
  Json https = Json::parse(R"({"status":"ok","checks":{"zeta":1,"alpha":[true,null,2.5,1e300,18446744073709551615],"Beta":"x"}})");
  Json serial = Json::array();
  Json port = Json::object();
  port["path"] = "/dev/ttyACM0";
  // 0xc3 opens a two-byte sequence, but a bracket follows. Only the stray byte is replaced; the
  // bracket stays.
  port["label"] = "Qorvex USB (ttyACM0\xc3)";
  // JSON has no hexadecimal numbers, so 0x303A appears as 12346.
  port["vid"] = 0x303A;
  serial.push_back(port);
  // The exception's text must not reach the report: "broken" gets the detail "panicked" and
  // "secret message" appears nowhere. Being required, it also decides the verdict, while the
  // failed "fonts" check is optional and would not.
  const std::vector<SelfTestCheck> checks = {
      {"https", true, passes("https://h/health HTTP 200 in 12 ms", https)},
      {"serial", true, passes("1 serial ports, 1 USB", serial)},
      {"empty", true, passes("none", Json::array())},
      {"plain", true, passes("tab\there \"quoted\" \\ \x01")},
      {"broken", true, [] () -> CheckOutcome { throw std::runtime_error("secret message"); }},
      {"fonts", false, fails("Segoe UI not found in ")},
  };
  // Start and end of each check: 999.9 ms, 1000.5 ms, then 0 ms for the rest.
  ScriptedClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1765700000)),
                      {microseconds(5), microseconds(999'900), microseconds(0), microseconds(1'000'500)});
  testing::ScratchDir dir;
  const auto path = dir / "report.json";

  // The clock is read at the start and end of each check. The first pair moves it by 5 and then
  // 999,900 microseconds, which gives 999 ms: fractions are cut, not rounded up. The second pair
  // gives 1,000,500 microseconds, so 1000 ms. After that the steps are used up, the clock stands
  // still and the other checks take 0 ms.
  EXPECT_EQ(run_self_test(path, checks, stub_sources("/opt/q\xfe/qorvex"), clock), kSelfTestFailed);

  // The raw string ends right after the closing brace, so a newline at the end of the report would
  // fail the comparison.
  const std::string expected = R"golden({
  "app": "Qorvex",
  "version": "1.1.4",
  "executable": "/opt/q�/qorvex",
  "finishedAt": 1765700000,
  "os": {
    "platform": "linux",
    "name": "Debian GNU/Linux 12 (bookworm)",
    "build": 0,
    "windows11": false,
    "hostname": "desk�",
    "arch": "x86_64",
    "material": false
  },
  "passed": false,
  "checks": [
    {
      "id": "https",
      "ok": true,
      "required": true,
      "detail": "https://h/health HTTP 200 in 12 ms",
      "data": {
        "checks": {
          "Beta": "x",
          "alpha": [
            true,
            null,
            2.5,
            1e+300,
            18446744073709551615
          ],
          "zeta": 1
        },
        "status": "ok"
      },
      "ms": 999
    },
    {
      "id": "serial",
      "ok": true,
      "required": true,
      "detail": "1 serial ports, 1 USB",
      "data": [
        {
          "label": "Qorvex USB (ttyACM0�)",
          "path": "/dev/ttyACM0",
          "vid": 12346
        }
      ],
      "ms": 1000
    },
    {
      "id": "empty",
      "ok": true,
      "required": true,
      "detail": "none",
      "data": [],
      "ms": 0
    },
    {
      "id": "plain",
      "ok": true,
      "required": true,
      "detail": "tab\there \"quoted\" \\ \u0001",
      "ms": 0
    },
    {
      "id": "broken",
      "ok": false,
      "required": true,
      "detail": "panicked",
      "ms": 0
    },
    {
      "id": "fonts",
      "ok": false,
      "required": false,
      "detail": "Segoe UI not found in ",
      "ms": 0
    }
  ]
})golden";
  EXPECT_EQ(testing::read_file(path), expected);
}

struct ExitCase {
  const char* name;
  std::vector<SelfTestCheck> checks;
  int code;
  bool passed;
};

TEST(SelfTestReport, ExitCodeFollowsTheRequiredChecks) {
  // The last case throws an int, which a handler for std::exception would not catch; the runner
  // still has to turn it into a failed check.
  const std::vector<ExitCase> cases = {
      {"all pass", {{"a", true, passes("ok")}, {"fonts", false, passes("ok")}}, 0, true},
      {"only the optional check fails", {{"a", true, passes("ok")}, {"fonts", false, fails("no")}}, 0, true},
      {"a required check fails", {{"a", true, fails("no")}, {"fonts", false, passes("ok")}}, 1, false},
      {"a required check throws", {{"a", true, [] () -> CheckOutcome { throw 42; }}}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    // With no steps the monotonic clock never moves, and the wall clock stays at the epoch.
    ScriptedClock clock({}, {});
    EXPECT_EQ(run_self_test(dir / "r.json", c.checks, stub_sources(), clock), c.code);
    auto report = Json::parse(testing::read_file(dir / "r.json"));
    EXPECT_EQ(report["passed"], c.passed);
    // A failed or throwing check does not cut the list short; each check keeps its entry.
    EXPECT_EQ(report["checks"].size(), c.checks.size());
  }
}

TEST(SelfTestReport, ReportPlaces) {
  testing::ScratchDir dir;
  std::filesystem::create_directories(dir / "existing-folder");
  // Longer than the new report, so writing over it without truncating would leave an 'x' at the
  // end, which the test of the last character below would find.
  testing::write_file(dir / "old.json", std::string(5000, 'x'));
  struct Case {
    const char* name;
    std::filesystem::path path;
    int code;
  };
  // "Below a file" cannot work because old.json is a regular file and no folder can be made under
  // it. The last case then replaces that same file, so it has to stay after it.
  const std::vector<Case> cases = {
      {"empty path", "", 2},
      {"a folder", dir / "existing-folder", 2},
      {"below a file", dir / "old.json" / "r.json", 2},
      {"missing folders are made", dir / "a" / "b" / "r.json", 0},
      {"an existing file is replaced whole", dir / "old.json", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each path; the check captures it by reference and runs inside
    // run_self_test, while it is still in scope.
    int runs = 0;
    const std::vector<SelfTestCheck> checks = {{"a", true, [&] { ++runs; return CheckOutcome::success("ok"); }}};
    ScriptedClock clock({}, {});
    EXPECT_EQ(run_self_test(c.path, checks, stub_sources(), clock), c.code);
    EXPECT_EQ(runs, 1);  // the checks run even when the report cannot be written
    if (c.code == 0) {
      const std::string text = testing::read_file(c.path);
      EXPECT_EQ(text.front(), '{');
      EXPECT_EQ(text.back(), '}');
    }
  }
}

TEST(SelfTestReport, FinishedAtBeforeTheEpochIsZero) {
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), 0u);
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::milliseconds(1999))), 1u);
}

TEST(SelfTestReport, ChecksRunInListOrderWhateverEarlierOnesGave) {
  std::vector<std::string> order;
  auto note = [&](std::string id, bool ok) -> CheckFunction {
    return [&order, id, ok] {
      // Recorded before the throw, so "b" shows up in the order although it never returns an
      // outcome.
      order.push_back(id);
      if (id == "b") throw std::logic_error("x");
      return ok ? CheckOutcome::success(id) : CheckOutcome::failure(id);
    };
  };
  const std::vector<SelfTestCheck> checks = {{"a", true, note("a", false)}, {"b", true, note("b", true)}, {"c", true, note("c", true)}};
  testing::ScratchDir dir;
  ScriptedClock clock({}, {});
  // "a" and "b" are both required and fail, which gives 1 even though "c" passes last.
  EXPECT_EQ(run_self_test(dir / "r.json", checks, stub_sources(), clock), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace qorvex
