// The argument decoder's cost on the shapes a page can send: wide objects, nesting at and
// far past the bound, and the largest real argument (a 48 MiB vault text).
#include "core/dispatch/args.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Needs at least one member: every member is written with a trailing comma, and the last comma
// becomes the closing brace. wide(2) gives {"member0":0,"member1":1}.
static std::string wide(std::size_t members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i) text += "\"member" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text.back() = '}';
  return text;
}

// The count covers the arrays alone, and the object around them is one container more: deep(2)
// gives {"x":[[]]}.
static std::string deep(std::size_t levels) {
  return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

static void measure(const char* what, const std::string& text, int runs) {
  std::vector<double> samples;
  bool ok = false;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    auto parsed = qorvex::parse_args(text, "kv_set");
    // The sample is taken while the parsed result is still alive, so freeing it is not counted.
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ok = parsed.ok();
  }
  std::sort(samples.begin(), samples.end());
  // Picks the middle of the sorted samples, index 4 of 9, so runs must be at least 1. The verdict
  // is the last run's, on the same text as the others.
  std::printf("%-34s %8.1f MiB  median %9.2f ms  (%s, %d runs)\n", what, text.size() / 1048576.0,
              samples[samples.size() / 2], ok ? "decoded" : "refused", runs);
}

int main() {
  measure("50,000 members", wide(50'000), 9);
  measure("200,000 members", wide(200'000), 5);
  measure("1,000,000 members", wide(1'000'000), 1);
  measure("255 levels (at the bound)", deep(255), 101);
  measure("100,000 levels", deep(100'000), 101);
  measure("48 MiB text", "{\"name\":\"n\",\"text\":\"" + std::string(std::size_t{48} << 20, 'a') + "\"}", 5);
}
