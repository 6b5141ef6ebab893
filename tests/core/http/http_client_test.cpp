/*
 * Runs the HTTPS client against local TLS servers and checks what it returns, what it puts on the
 * wire and how it uses connections. A finished exchange comes back as a response, whatever its
 * status and even when its body was cut short, while a failed one is an error text starting with
 * "NETWORK: ". The tests use the fixture's client unless they need other time-outs or a proxy, in
 * which case they build their own. Connection counts work because each test has a fresh server.
 */
#include "http_client_fixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace qorvex {
namespace {

using http_test::HttpClientTest;
using http_test::starts_with;
using testing::ConnectProxy;
using testing::TestCertificates;
using testing::TestRequest;
using testing::TestResponse;
using testing::TlsTestServer;

TEST_F(HttpClientTest, ReturnsStatusHeadersAndBody) {
  auto response = client_->perform(get(server_.url("/hop/0")));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "arrived");
  // Counts body bytes: "arrived" has seven.
  EXPECT_EQ(response->received, 7u);
  EXPECT_EQ(response->body_end, BodyEnd::kComplete);
}

// A 404 arrives with its status, headers and body intact, so callers have to look at the status
// themselves; ok() says only that the exchange worked.
TEST_F(HttpClientTest, AnErrorStatusIsAResponseNotAFailure) {
  auto response = client_->perform(get(server_.url("/nothing-here")));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->head.status, 404);
  EXPECT_EQ(response->body, "missing");
  bool found = false;
  for (const auto& [name, value] : response->head.headers) found = found || (name == "Content-Type" && value == "text/plain");
  EXPECT_TRUE(found);
}

// /hop/4 needs four redirects (4 to 3, 2, 1 and 0) and succeeds. /hop/5 needs a fifth, which fails
// the whole call instead of returning the last 302.
TEST_F(HttpClientTest, FollowsFourRedirectsButNotFive) {
  auto four = client_->perform(get(server_.url("/hop/4")));
  ASSERT_TRUE(four.ok()) << four.error();
  EXPECT_EQ(four->head.status, 200);
  EXPECT_EQ(four->body, "arrived") << "bodies of redirect responses must not leak into the result";
  EXPECT_EQ(four->head.url, server_.url("/hop/0"));

  auto five = client_->perform(get(server_.url("/hop/5")));
  ASSERT_FALSE(five.ok());
  EXPECT_TRUE(starts_with(five.error(), "NETWORK: ")) << five.error();
  // A chain that is too long must be distinguishable from a slow or unreachable server, which have
  // fixed texts of their own.
  EXPECT_NE(five.error(), "NETWORK: timeout");
  EXPECT_NE(five.error(), "NETWORK: connect");
}

// The redirect leads back to the same host and port, so the scheme alone is the ground for
// refusal.
TEST_F(HttpClientTest, RefusesToFollowARedirectToHttp) {
  auto response = client_->perform(get(server_.url("/to-http")));
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(starts_with(response.error(), "NETWORK: ")) << response.error();
  EXPECT_NE(response.error(), "NETWORK: timeout");
  EXPECT_NE(response.error(), "NETWORK: connect");
  for (const auto& request : server_.requests()) EXPECT_EQ(request.target, "/to-http");
}

// A closed port, a name that does not resolve and an untrusted certificate all end in the same
// text, so callers cannot tell them apart by it.
TEST_F(HttpClientTest, ReportsFailuresToConnect) {
  HttpClientSettings short_wait;
  short_wait.connect_timeout = std::chrono::milliseconds(5000);
  auto client = make_client(short_wait);

  auto refused = client->perform(get("https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "NETWORK: connect");

  // The .invalid domain is reserved and never resolves.
  auto unresolvable = client->perform(get("https://no-such-host.invalid/"));
  ASSERT_FALSE(unresolvable.ok());
  EXPECT_EQ(unresolvable.error(), "NETWORK: connect");

  // A server whose certificate no trusted authority signed.
  const TestCertificates strangers = TestCertificates::generate();
  // Signed by a separately generated authority, while the client knows only the one in the
  // fixture's CA file. The handler's answer does not matter, as the handshake fails first.
  TlsTestServer stranger(strangers, [](const TestRequest&) { return TestResponse{}; });
  auto untrusted = client->perform(get(stranger.url("/")));
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error(), "NETWORK: connect");
}

// The connect time-out spans the TLS handshake as well as the TCP connection. Running out of it
// reads "timeout", not "connect", although no connection was completed.
TEST_F(HttpClientTest, AHandshakeThatNeverEndsRunsIntoTheConnectTimeout) {
  HttpClientSettings quick;
  quick.connect_timeout = std::chrono::milliseconds(300);
  auto client = make_client(quick);
  testing::SilentListener silent;
  auto response = client->perform(get("https://127.0.0.1:" + std::to_string(silent.port()) + "/"));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "NETWORK: timeout");
}

// The server announces 100 bytes and sends 10. The status has arrived by then, yet the caller gets
// a failure and not a response with part of a body.
TEST_F(HttpClientTest, ABodyThatStopsArrivingRunsIntoTheTotalTimeout) {
  auto request = get(server_.url("/stall"));
  request.total_timeout = std::chrono::milliseconds(400);
  auto response = client_->perform(request);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "NETWORK: timeout");
}

// The limit is inclusive: 100000 bytes fit a limit of 100000 but not one of 99999. Zero means no
// body bytes at all, not "unlimited". Going over is reported through body_end, and the call itself
// still succeeds.
TEST_F(HttpClientTest, StopsReadingABodyPastItsLimit) {
  const struct {
    uint64_t limit;
    BodyEnd end;
  } kCases[] = {{100000, BodyEnd::kComplete}, {99999, BodyEnd::kOverLimit}, {0, BodyEnd::kOverLimit}};
  for (const auto& c : kCases) {
    auto request = get(server_.url("/bytes/100000"));
    request.max_body_bytes = c.limit;
    auto response = client_->perform(request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->body_end, c.end) << c.limit;
    EXPECT_LE(response->received, c.limit);
    if (c.end == BodyEnd::kComplete) {
      EXPECT_EQ(response->body.size(), 100000u);
    }
  }
  // With nothing to receive, even a limit of zero is not exceeded.
  auto empty = get(server_.url("/bytes/0"));
  empty.max_body_bytes = 0;
  auto response = client_->perform(empty);
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->body_end, BodyEnd::kComplete);
}

TEST_F(HttpClientTest, StopsAnEndlessBodyAtItsLimit) {
  const struct {
    uint64_t limit;
    // Whether the body goes to on_body or is collected in the response; the limit has to hold both
    // ways.
    bool streamed;
  } kCases[] = {{0, false}, {1, false}, {100000, false}, {1 << 20, false}, {100000, true}, {1 << 20, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.limit << (c.streamed ? " streamed" : " collected"));
    auto request = get(server_.url("/endless"));
    request.max_body_bytes = c.limit;
    // Only a guard: a client that kept reading would end here with "NETWORK: timeout".
    request.total_timeout = std::chrono::seconds(10);
    uint64_t streamed = 0;
    std::size_t largest_chunk = 0;
    if (c.streamed) {
      request.on_body = [&](std::string_view chunk) {
        // Adds up what the receiver was really given, to be compared with the client's own count
        // below.
        streamed += chunk.size();
        largest_chunk = std::max(largest_chunk, chunk.size());
        return true;
      };
    }
    auto response = client_->perform(request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->head.status, 200);
    EXPECT_EQ(response->body_end, BodyEnd::kOverLimit);
    // Together with the next check this brackets the count. With CURL_MAX_WRITE_SIZE at 16384 and
    // a limit of 100000, received must lie between 83617 and 100000, because a chunk that would
    // cross the limit is dropped whole.
    EXPECT_LE(response->received, c.limit);
    // The transfer stops at the first chunk that does not fit, not earlier.
    EXPECT_GT(response->received + CURL_MAX_WRITE_SIZE, c.limit);
    if (c.streamed) {
      EXPECT_TRUE(response->body.empty());
      EXPECT_EQ(streamed, response->received);
      EXPECT_LE(largest_chunk, static_cast<std::size_t>(CURL_MAX_WRITE_SIZE));
    } else {
      EXPECT_EQ(response->body.size(), response->received);
      // The server sends nothing but this letter, so the comparison also catches foreign bytes in
      // the collected body.
      EXPECT_EQ(response->body, std::string(response->received, 'e'));
    }
  }
}

// With on_body set the chunks go to the receiver and the response's body stays empty, while
// received still counts them. The head is shown exactly once, before any chunk.
TEST_F(HttpClientTest, StreamsTheBodyToTheReceiver) {
  auto request = get(server_.url("/bytes/300000"));
  int heads = 0;
  int status_seen = 0;
  std::string streamed;
  request.on_head = [&](const HttpResponseHead& head) {
    ++heads;
    status_seen = head.status;
    return true;
  };
  request.on_body = [&](std::string_view chunk) {
    EXPECT_EQ(heads, 1) << "the head comes before the first chunk";
    streamed.append(chunk);
    return true;
  };
  auto response = client_->perform(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(status_seen, 200);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(response->received, 300000u);
  // The same URL fetched without a receiver supplies the expected bytes, since the server's body
  // depends only on its length.
  auto whole = client_->perform(get(server_.url("/bytes/300000")));
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(streamed, whole->body);
}

// Returning false from either callback ends the transfer. That is still a successful call, marked
// kStoppedByReceiver, and the head stays available.
TEST_F(HttpClientTest, TheReceiverCanStopTheTransfer) {
  auto at_head = get(server_.url("/nothing-here"));
  at_head.on_head = [](const HttpResponseHead& head) { return head.status == 200; };
  auto response = client_->perform(at_head);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->head.status, 404);
  EXPECT_EQ(response->body_end, BodyEnd::kStoppedByReceiver);

  auto in_body = get(server_.url("/bytes/300000"));
  in_body.on_body = [](std::string_view) { return false; };
  response = client_->perform(in_body);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->body_end, BodyEnd::kStoppedByReceiver);
  // The chunk that the receiver turned down is not counted.
  EXPECT_EQ(response->received, 0u);

  // An empty body still shows the head to the receiver.
  auto empty = get(server_.url("/bytes/0"));
  int heads = 0;
  // Counts the call and returns true, so the transfer goes on.
  empty.on_head = [&](const HttpResponseHead&) { return ++heads > 0; };
  ASSERT_TRUE(client_->perform(empty).ok());
  EXPECT_EQ(heads, 1);
}

// A request without headers of its own must carry Accept and none of the others checked here, so
// anything the transport would add by itself has to be held back.
TEST_F(HttpClientTest, SendsOnlyTheDefaultAcceptHeaderOfItsOwn) {
  auto response = client_->perform(get(server_.url("/echo")));
  ASSERT_TRUE(response.ok()) << response.error();
  // A local copy that has to stay alive, since the reference below points into it.
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const TestRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_FALSE(sent.has_header("User-Agent"));
  EXPECT_FALSE(sent.has_header("Accept-Encoding"));
  EXPECT_FALSE(sent.has_header("Cookie"));
  EXPECT_FALSE(sent.has_header("Content-Type"));
}

// Covers bodies that are present, present but empty, and absent. The last two look the same in the
// comparison of the body, as both are expected to arrive as an empty string.
TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
  const struct {
    const char* method;
    std::optional<std::string> body;
  } kCases[] = {
      {"POST", std::string("{\"a\":1}")},
      {"PATCH", std::string("patch body")},
      {"PUT", std::string("")},
      {"DELETE", std::nullopt},
      {"POST", std::nullopt},
      {"OPTIONS", std::nullopt},
  };
  for (const auto& c : kCases) {
    auto request = get(server_.url("/echo"));
    request.method = c.method;
    request.body = c.body;
    // Names are given in lower case and looked up below as "Accept" and "Content-Type", so case
    // must not matter, also when the default Accept is replaced.
    request.headers = {{"accept", "application/json"}, {"x-empty", ""}, {"content-type", "application/json"}};
    auto response = client_->perform(request);
    ASSERT_TRUE(response.ok()) << c.method << ": " << response.error();
    const TestRequest sent = server_.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.body, c.body.value_or("")) << c.method;
    EXPECT_EQ(sent.header("Accept"), "application/json") << "the caller's Accept replaces the default";
    // libcurl drops a header written as a name and a colon with no value, so an empty one needs
    // its special form. Presence is checked apart from the value because an absent header reads as
    // "" too.
    EXPECT_TRUE(sent.has_header("x-empty"));
    EXPECT_EQ(sent.header("x-empty"), "");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // libcurl may add "Expect: 100-continue" to a request with a body on its own, which would make
    // it wait for an interim answer.
    EXPECT_FALSE(sent.has_header("Expect"));
  }

  // An answer to HEAD has no body, whatever length its headers announce, so the client must finish
  // without waiting for 50 bytes.
  auto head = get(server_.url("/bytes/50"));
  head.method = "HEAD";
  auto response = client_->perform(head);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_TRUE(response->body.empty());
}

// /echo sends X-Reply twice. Headers are kept as a list of pairs; a map by name would lose "one"
// or "two".
TEST_F(HttpClientTest, KeepsRepeatedResponseHeadersInOrder) {
  auto response = client_->perform(get(server_.url("/echo")));
  ASSERT_TRUE(response.ok());
  std::vector<std::string> replies;
  for (const auto& [name, value] : response->head.headers) {
    if (name == "X-Reply") replies.push_back(value);
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"one", "two"}));
}

// Each response is read to its end before the next request starts, which leaves the connection
// free for reuse.
TEST_F(HttpClientTest, ReusesOneConnectionForConsecutiveRequests) {
  for (int i = 0; i < 5; ++i) {
    auto response = client_->perform(get(server_.url("/bytes/10")));
    ASSERT_TRUE(response.ok()) << response.error();
  }
  EXPECT_EQ(server_.connections_accepted(), 1);
}

// A kept-alive connection that the server drops after reading the request: the transport
// would send the request again on a new connection and hide the first attempt. A request
// that may change something reaches the server once and the call fails.
TEST_F(HttpClientTest, ARequestThatMayChangeSomethingIsSentOnceWhenItsConnectionDrops) {
  // What counts as a request that may change something goes beyond the method: a GET with a body
  // is in the table, and so is a POST without one.
  const struct {
    const char* method;
    std::optional<std::string> body;
  } kCases[] = {
      {"POST", std::string("{\"ticket\":1}")},
      {"POST", std::nullopt},
      {"PUT", std::string("")},
      {"PATCH", std::string("patch")},
      {"DELETE", std::nullopt},
      {"GET", std::string("a body")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    // A connection in the pool, as after any earlier request to the cloud.
    ASSERT_TRUE(client_->perform(get(server_.url("/bytes/10"))).ok());
    // Taken after the warm-up request, so exactly one more record is expected from the dropped
    // one.
    const std::size_t before = server_.requests().size();
    auto request = get(server_.url("/drop"));
    request.method = c.method;
    request.body = c.body;
    auto response = client_->perform(request);
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(starts_with(response.error(), "NETWORK: ")) << response.error();
    EXPECT_EQ(server_.requests().size(), before + 1) << "the request reached the server more than once";
  }
  // Requests that change nothing keep reusing the pooled connection, which the dropped
  // ones did not disturb.
  const int connections = server_.connections_accepted();
  // The count above was read before these two requests, so neither of them may open a connection.
  ASSERT_TRUE(client_->perform(get(server_.url("/bytes/10"))).ok());
  ASSERT_TRUE(client_->perform(get(server_.url("/bytes/10"))).ok());
  EXPECT_EQ(server_.connections_accepted(), connections);
}

// One client is shared by eight threads without any locking by the caller. Each thread asks for
// its own size, 1000 to 1007 bytes, so an answer delivered to the wrong thread shows up as a
// missing success.
TEST_F(HttpClientTest, ServesManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the thread runs; the other captures outlive
    // the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto response = client_->perform(get(server_.url("/bytes/" + std::to_string(1000 + t))));
        if (response.ok() && response->body.size() == static_cast<std::size_t>(1000 + t)) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, kThreads * kEach);
  // perform() blocks, so at most eight requests are under way at a time and a ninth connection
  // would mean that a free one was passed over.
  EXPECT_LE(server_.connections_accepted(), kThreads);
}

// The proxy is part of the settings a client is created with. A request through it succeeds with
// the usual certificate check, and the proxy sees only the host and port it is asked to connect
// to.
TEST_F(HttpClientTest, GoesThroughTheProxyItWasBuiltWith) {
  ConnectProxy proxy;
  HttpClientSettings via_proxy;
  via_proxy.proxy.https_proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  auto client = make_client(via_proxy);
  auto response = client->perform(get(server_.url("/hop/0")));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->body, "arrived");
  EXPECT_EQ(proxy.targets(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(server_.port())}));

  // A host on the bypass list goes direct.
  ConnectProxy unused;
  // Has a working proxy configured too, so an empty target list shows that the bypass entry took
  // effect.
  HttpClientSettings bypass;
  bypass.proxy.https_proxy = "http://127.0.0.1:" + std::to_string(unused.port());
  bypass.proxy.no_proxy = "127.0.0.1";
  auto direct = make_client(bypass)->perform(get(server_.url("/hop/0")));
  ASSERT_TRUE(direct.ok()) << direct.error();
  EXPECT_TRUE(unused.targets().empty());
}

// The fixture built client_ in SetUp(), before the variable is set. The client must not look at
// the environment again for each request, although libcurl does so by default.
TEST_F(HttpClientTest, IgnoresProxyVariablesSetAfterItWasBuilt) {
  ConnectProxy proxy;
  ::setenv("HTTPS_PROXY", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  auto response = client_->perform(get(server_.url("/hop/0")));
  ::unsetenv("HTTPS_PROXY");
  // The variable is already removed at this point, because a failing ASSERT leaves the test at
  // once and would pass the setting on to later tests in the same process.
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_TRUE(proxy.targets().empty());
}

}  // namespace
}  // namespace qorvex
