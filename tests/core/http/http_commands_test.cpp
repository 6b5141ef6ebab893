// http_request through the dispatcher: what the argument decoding refuses before the
// command's own checks run. No request here reaches the network.
#include "core/http/http_commands.h"

#include "core/http/http_client.h"

#include <gtest/gtest.h>

#include <future>

namespace qorvex {
namespace {

class HttpCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto client = HttpClient::create(HttpClientSettings{});
    ASSERT_TRUE(client.ok());
    client_ = std::move(*client);
    register_http_commands(dispatcher_, *client_);
  }

  std::string call(std::string_view args) {
    std::promise<std::string> answer;
    auto future = answer.get_future();
    const bool handled = dispatcher_.dispatch("http_request", args, CallContext{"main"}, [&answer](CommandResult r) {
      answer.set_value(r.ok() ? r->dump() : r.error());
    });
    EXPECT_TRUE(handled);
    return future.get();
  }

  std::unique_ptr<HttpClient> client_;
  TaskPool pool_{1};
  Dispatcher dispatcher_{pool_};
};

TEST_F(HttpCommandsTest, ArgumentDecodingRefusesMalformedRequests) {
  const std::string kPrefix = "invalid args `request` for command `http_request`: ";
  const std::pair<std::string, std::string> kCases[] = {
      {R"({})", kPrefix + "command http_request missing required key request"},
      {R"({"request":null})", kPrefix + "command http_request missing required key request"},
      {R"({"request":"GET"})", kPrefix + "invalid type: string \"GET\", expected a map"},
      {R"({"request":{"url":"https://a.example/"}})", kPrefix + "missing field `method`"},
      {R"({"request":{"method":"GET"}})", kPrefix + "missing field `url`"},
      {R"({"request":{"method":"GET","url":"https://a.example/","method":"PUT"}})",
       kPrefix + "duplicate field `method`"},
      {R"({"request":{"method":7,"url":"https://a.example/"}})", kPrefix + "invalid type: integer `7`, expected a string"},
      {R"({"request":{"method":"GET","url":"https://a.example/","headers":"x"}})",
       kPrefix + "invalid type: string \"x\", expected a sequence"},
      {R"({"request":{"method":"GET","url":"https://a.example/","headers":[["a"]]}})",
       kPrefix + "invalid length 1, expected a tuple of size 2"},
      {R"({"request":{"method":"GET","url":"https://a.example/","headers":[["a","b","c"]]}})",
       kPrefix + "invalid length 3, expected a tuple of size 2"},
      {R"({"request":{"method":"GET","url":"https://a.example/","headers":[["a",1]]}})",
       kPrefix + "invalid type: integer `1`, expected a string"},
      {R"({"request":{"method":"GET","url":"https://a.example/","headers":[{"a":"b"}]}})",
       kPrefix + "invalid type: a map, expected a tuple of size 2"},
      {R"({"request":{"method":"GET","url":"https://a.example/","body":5}})",
       kPrefix + "invalid type: integer `5`, expected a string"},
      {R"({"request":{"method":"GET","url":"https://a.example/","timeoutMs":-1}})",
       kPrefix + "invalid type: integer `-1`, expected u64"},
      {R"({"request":{"method":"GET","url":"https://a.example/","timeoutMs":1.5}})",
       kPrefix + "invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& [args, expected] : kCases) EXPECT_EQ(call(args), expected) << args;
}

TEST_F(HttpCommandsTest, OptionalMembersAcceptNullAndUnknownMembersAreIgnored) {
  // Decoding passes, so the command's own first check answers.
  EXPECT_EQ(call(R"({"request":{"method":"GET","url":"http://a.example/","headers":null,"body":null,)"
                 R"("bodyBase64":null,"timeoutMs":null,"mode":"cors"}})"),
            "INSECURE_URL");
  EXPECT_EQ(call(R"({"request":{"method":"GET","url":"https://a.example/","headers":[["X-A","1"],["X B","2"]]}})"),
            "INVALID_HEADER");
}

}  // namespace
}  // namespace qorvex
