// What the request proxy's checks cost on the header lists a page can send: many distinct
// names, one name repeated, and a list whose head passes the limit.
#include "core/http/proxy_request.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Every value is the header's index, so headers that share the name x-same still differ in value.
static qorvex::ProxyRequestArgs with_headers(std::size_t count, bool distinct) {
  qorvex::ProxyRequestArgs args;
  args.method = "POST";
  args.url = "https://cloud.example/v1/items";
  args.headers.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    args.headers.emplace_back(distinct ? "x-h" + std::to_string(i) : "x-same", std::to_string(i));
  return args;
}

static void measure(const char* what, const qorvex::ProxyRequestArgs& args, int runs) {
  std::vector<double> samples;
  std::string answer;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    auto request = qorvex::build_proxy_request(args);
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // Formed after the sample is taken, so building this text is not timed. The count is of the
    // headers in the built request, not of those passed in.
    answer = request.ok() ? std::to_string(request->headers.size()) + " headers sent" : request.error();
  }
  // Sorting puts the median at index size / 2, which needs at least one run.
  std::sort(samples.begin(), samples.end());
  std::printf("%-40s median %9.2f ms  (%s, %d runs)\n", what, samples[samples.size() / 2], answer.c_str(), runs);
}

int main() {
  measure("10,000 distinct headers", with_headers(10'000, true), 9);
  measure("50,000 distinct headers", with_headers(50'000, true), 5);
  // Names and values alone come to 1,277,780 bytes here, against 627,780 for the 50,000 headers
  // above, before any separators.
  measure("100,000 distinct headers (head too long)", with_headers(100'000, true), 5);
  measure("100,000 headers of one name", with_headers(100'000, false), 5);
}
