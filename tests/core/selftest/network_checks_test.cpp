// The HTTPS check against a local test server, and the serial check over fake port lists.
#include "core/selftest/network_checks.h"

#include "core/http/http_client.h"
#include "platform/serial_port.h"
#include "scripted_clock.h"
#include "support/scratch_dir.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using testing::TestRequest;
using testing::TestResponse;

class HttpsCheck : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so the path and the certificates declared
  // further down already exist here.
  HttpsCheck() { certificates_.write_ca_file(ca_file_); }

  // Points the client at the test authority, without which it would reject the local server's
  // certificate.
  HttpClientSettings settings() const {
    HttpClientSettings s;
    s.ca_file = ca_file_;
    return s;
  }

  // Declared before ca_file_, whose initialiser uses it.
  testing::ScratchDir dir_;
  std::filesystem::path ca_file_ = dir_ / "ca.pem";
  testing::TestCertificates certificates_ = testing::TestCertificates::generate();
};

// The data keeps the members as received; the report puts them in key order.
TEST_F(HttpsCheck, Answers) {
  struct Case {
    const char* name;
    TestResponse response;
    bool ok;
    std::string detail;  // "{url}" stands for the health address
    std::string data;
  };
  // Any 2xx status passes, as 299 shows, and a body that is valid JSON but no object gives null
  // for both members. Extra members such as "x" are dropped, while "b" stays before "a" inside the
  // nested object. With 503 the status decides, although the body is valid JSON. The oversized
  // body is all blanks and so not JSON either; getting the size message shows that the limit is
  // applied before parsing.
  const std::vector<Case> cases = {
      {"an object with both members", {200, {}, R"({"status":"ok","checks":{"db":"up","cache":{"b":1,"a":2}},"x":1})"},
       true, "{url} HTTP 200 in 7 ms", R"({"checks":{"db":"up","cache":{"b":1,"a":2}},"status":"ok"})"},
      {"an array", {299, {}, "[1,2]"}, true, "{url} HTTP 299 in 7 ms", R"({"checks":null,"status":null})"},
      {"a server error", {503, {}, R"({"status":"down"})"}, false, "{url} answered HTTP 503", ""},
      {"an empty body", {200, {}, ""}, false, "the health response is not JSON", ""},
      {"not JSON", {200, {}, "<html>"}, false, "the health response is not JSON", ""},
      {"a body past the limit", {200, {}, std::string(kHealthBodyLimit + 1, ' ')}, false,
       "the health response is larger than 1048576 bytes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so that the request count below starts from zero.
    testing::TlsTestServer server(certificates_, [&](const TestRequest&) { return c.response; });
    // The two scripted times lie 7,900 microseconds apart. The expected "7 ms" shows that the
    // duration is cut down to whole milliseconds, not rounded to 8.
    testing::ScriptedClock clock({}, {std::chrono::microseconds(0), std::chrono::microseconds(7900)});
    const std::string url = server.url("/health");
    const auto outcome = check_https(settings(), url, "Qorvex/Windows 1.1.4 self-test", clock);
    std::string detail = c.detail;
    // The server's address is known only at run time, so the placeholder, five characters long, is
    // filled in here. Rows without it stay as they are.
    if (auto at = detail.find("{url}"); at != std::string::npos) detail.replace(at, 5, url);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.detail, detail);
    EXPECT_EQ(outcome.data ? outcome.data->dump() : "", c.data);
    // Stops the test if the count is wrong, because the lines below index the first request.
    // Exactly one request also rules out retries.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/health");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Qorvex/Windows 1.1.4 self-test");
  }
}

TEST_F(HttpsCheck, TransportAndAddressFailures) {
  testing::ScriptedClock clock({}, {});
  // A port that nothing listens on: take one from a server that is gone.
  std::string closed;
  {
    // The inner scope ends the server's life while its address lives on in the outer string.
    testing::TlsTestServer server(certificates_, [](const TestRequest&) { return TestResponse{}; });
    closed = server.url("/health");
  }
  EXPECT_EQ(check_https(settings(), closed, "ua", clock).detail, "NETWORK: connect");
  // Plain http is refused by its scheme, with a code of its own and without the NETWORK prefix.
  EXPECT_EQ(check_https(settings(), "http://127.0.0.1/health", "ua", clock).detail, "INSECURE_URL");
  // A server whose certificate the client does not trust.
  testing::TlsTestServer server(certificates_, [](const TestRequest&) { return TestResponse{}; });
  // Default settings lack the test authority. The server is listening, yet a failed certificate
  // check is reported with the same text as a refused connection.
  EXPECT_EQ(check_https(HttpClientSettings{}, server.url("/health"), "ua", clock).detail, "NETWORK: connect");
}

// Returns the same prepared answer on each call, either a list or an error, so no real hardware is
// touched.
class ListedPorts final : public SerialPortEnumerator {
 public:
  explicit ListedPorts(Result<std::vector<EnumeratedPort>> ports) : ports_(std::move(ports)) {}
  Result<std::vector<EnumeratedPort>> enumerate() override { return ports_; }

 private:
  Result<std::vector<EnumeratedPort>> ports_;
};

TEST(SerialCheck, Details) {
  EnumeratedPort bluetooth{"/dev/rfcomm0", PortKind::kBluetooth};
  // The ids are given in hexadecimal but appear in the JSON as decimal numbers: 0x1A86 is 6790 and
  // 0x7523 is 29987. Absent texts come out as null.
  EnumeratedPort usb{"/dev/ttyUSB0", PortKind::kUsb, 0x1A86, 0x7523, std::nullopt, std::string("QinHeng"), std::nullopt};
  struct Case {
    const char* name;
    Result<std::vector<EnumeratedPort>> ports;
    bool ok;
    std::string detail;
    std::string data;
  };
  // The detail counts both ports, but the data lists just the USB one. An empty list is still a
  // pass with "[]" as data, whereas a failed listing has no data at all.
  const std::vector<Case> cases = {
      {"no ports", std::vector<EnumeratedPort>{}, true, "0 serial ports, 0 USB", "[]"},
      {"bluetooth and usb", std::vector<EnumeratedPort>{bluetooth, usb}, true, "2 serial ports, 1 USB",
       R"j([{"path":"/dev/ttyUSB0","label":"Qorvex USB adapter (ttyUSB0)","vid":6790,"pid":29987,"serialNumber":null,)j"
       R"j("product":null,"manufacturer":"QinHeng","known":true,"score":80}])j"},
      {"listing fails", Error{"sysfs is not mounted"}, false, "port enumeration failed: sysfs is not mounted", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The check sees the ports through the enumerator interface, so a failed listing can be
    // simulated as easily as a full one.
    ListedPorts ports(c.ports);
    const auto outcome = check_serial(ports);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.detail, c.detail);
    EXPECT_EQ(outcome.data ? outcome.data->dump() : "", c.data);
  }
}

}  // namespace
}  // namespace qorvex
