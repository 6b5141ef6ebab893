// Argument texts that are too deep, too large, very wide or repeat a member: each is
// refused with the dispatcher's argument error before the command runs, or decoded whole.
#include "core/dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace qorvex {
namespace {

// Writes the opening text once per level, then the inner text, then the closing text as often. For
// example, two levels of brackets around 1 give [[1]]. An empty closing text leaves the levels
// unclosed.
std::string nested(std::size_t levels, std::string_view open, std::string_view close, std::string_view inner = "") {
  std::string text;
  text.reserve(levels * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

// Numbers the members from m0 and ends with the given key, whose value is the text end. For
// example, three members with last key k give m0, m1 and k. Passing an earlier name such as m17 as
// the last key makes a duplicate.
std::string wide_object(std::size_t members, std::string_view last_key) {
  std::string text = "{";
  for (std::size_t i = 0; i + 1 < members; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"" + std::string(last_key) + "\":\"end\"}";
  return text;
}

class ArgsBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Echoes what it was given: the number of members, the first and last member's key.
    dispatcher_.add({"diagnostics_append", RunOn::Task, [this](const ArgReader& a, const CallContext&) -> CommandResult {
                       // Counted before any argument is read, so a count of zero shows the body
                       // was not entered at all, rather than entered and failed.
                       ++runs_;
                       auto whole = a.value("x");
                       if (!whole) return whole.error_value();
                       return Json(whole->is_null() ? "null" : whole->type_name());
                     }});
    dispatcher_.add({"kv_set", RunOn::Main, [this](const ArgReader& a, const CallContext&) -> CommandResult {
                       ++runs_;
                       auto key = a.text("key");
                       if (!key) return key.error_value();
                       auto value = a.text("value");
                       if (!value) return value.error_value();
                       return Json(*key + "=" + std::to_string(value->size()));
                     }});
  }

  // Blocks until the answer arrives, so it serves Task and Main commands alike. The name must be a
  // registered one, since the wait has no time limit.
  CommandResult call(std::string_view name, std::string_view args) {
    std::promise<CommandResult> answered;
    auto answer = answered.get_future();
    EXPECT_TRUE(dispatcher_.dispatch(name, args, CallContext{"main"},
                                     [&answered](CommandResult r) { answered.set_value(std::move(r)); }));
    return answer.get();
  }

  // Declared before the dispatcher, which is built on it and is destroyed first.
  TaskPool pool_{1};
  Dispatcher dispatcher_{pool_};
  // A plain int is enough, though a worker raises it: the tests read it after waiting for the
  // answer, which orders the two accesses.
  int runs_ = 0;
};

TEST_F(ArgsBoundsTest, TextsPastTheBoundsAreRefusedBeforeTheCommandRuns) {
  // The object that holds the arguments counts as a level: 256 arrays inside it make 257 and are
  // refused, while 255 make 256 and pass. Unclosed or malformed text gets the same depth error, so
  // depth is reported ahead of bad syntax.
  const std::string too_deep = "invalid args for command diagnostics_append: the arguments nest deeper than 256 levels";
  // The bound covers more than the length of the text. The case with 9,000,001 zeros is only about
  // 18 MB long, but at 15 bytes or more for each decoded value it passes 128 MiB.
  const std::string too_large = "invalid args for command diagnostics_append: the arguments exceed 128 MiB";
  struct Case {
    const char* shape;
    std::string args;
    std::string error;
  } cases[] = {
      {"arrays 100,000 deep", "{\"x\":" + nested(100'000, "[", "]") + ",\"y\":1}", too_deep},
      {"objects 100,000 deep", nested(100'000, "{\"x\":", "}", "1"), too_deep},
      {"unclosed arrays 100,000 deep", "{\"x\":" + nested(100'000, "[", ""), too_deep},
      {"one level past the bound", "{\"x\":" + nested(256, "[", "]") + "}", too_deep},
      {"small values that decode past the size bound", "{\"x\":[" + nested(9'000'000, "0,", "") + "0]}", too_large},
      {"deep and not JSON either", "{\"x\":" + nested(1000, "[", "]") + ",}",
       "invalid args for command diagnostics_append: the arguments nest deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    auto answer = call("diagnostics_append", c.args);
    ASSERT_FALSE(answer.ok()) << c.shape;
    EXPECT_EQ(answer.error(), c.error) << c.shape;
  }
  EXPECT_EQ(runs_, 0);
}

TEST_F(ArgsBoundsTest, TextsWithinTheBoundsAreDecodedWhole) {
  struct Case {
    const char* shape;
    std::string args;
    std::string result;
  } cases[] = {
      {"arrays up to the bound", "{\"x\":" + nested(255, "[", "]") + "}", "array"},
      {"objects up to the bound", nested(255, "{\"x\":", "}", "1"), "object"},
      {"a 48 MiB text", "{\"x\":\"" + std::string(std::size_t{48} << 20, 'a') + "\"}", "string"},
  };
  for (const auto& c : cases) {
    auto answer = call("diagnostics_append", c.args);
    ASSERT_TRUE(answer.ok()) << c.shape << ": " << answer.error();
    EXPECT_EQ(answer.value(), c.result) << c.shape;
  }
}

TEST_F(ArgsBoundsTest, AWideObjectKeepsEveryMemberInOrder) {
  // 200,000 members, the used ones last: each member is added without searching the others.
  std::string args = wide_object(199'999, "key");
  // Replaces the closing brace with a comma so that one more member can follow. The helper gave m0
  // to m199997 and key, 199,999 members, and value makes 200,000.
  args.back() = ',';
  args += "\"value\":\"abc\"}";
  auto answer = call("kv_set", args);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The key member holds the text end and the value has three characters, so the command joins
  // them as end=3.
  EXPECT_EQ(answer.value(), "end=3");

  // Parsed again directly, because the command's answer shows only two members and says nothing of
  // the count or the order.
  auto parsed = parse_args(args, "kv_set");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->object.size(), 200'000u);
  EXPECT_EQ(parsed->object.begin().key(), "m0");
  EXPECT_EQ(parsed->object["m123456"], 123456);
  EXPECT_EQ((--parsed->object.end()).key(), "value");
}

// The check covers members that no argument reads, such as unused, and a repeat 200,000 members
// away from the first. It stops at the top level: the repeated key inside extra passes, as kv_set
// does not read that record.
TEST_F(ArgsBoundsTest, ATopLevelMemberGivenTwiceIsRefused) {
  struct Case {
    std::string args;
    std::string error;
  } cases[] = {
      {R"({"key":"a","key":"b","value":"v"})", "invalid args `key` for command `kv_set`: duplicate field `key`"},
      {R"({"key":"a","value":"v","value":"w"})", "invalid args `value` for command `kv_set`: duplicate field `value`"},
      {R"({"unused":1,"key":"a","unused":2,"value":"v"})",
       "invalid args `unused` for command `kv_set`: duplicate field `unused`"},
      {wide_object(200'000, "m17"), "invalid args `m17` for command `kv_set`: duplicate field `m17`"},
  };
  for (const auto& c : cases) {
    auto answer = call("kv_set", c.args);
    ASSERT_FALSE(answer.ok()) << c.args.substr(0, 60);
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_EQ(runs_, 0);
  auto nested_repeat = call("kv_set", R"({"key":"a","value":"v","extra":{"key":1,"key":2}})");
  EXPECT_TRUE(nested_repeat.ok()) << "a repeat inside a record is the record's reader's to judge";
}

}  // namespace
}  // namespace qorvex
