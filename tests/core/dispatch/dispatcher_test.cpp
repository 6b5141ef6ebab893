/*
 * Tests how a dispatcher takes a command name and argument text to a registered body and brings
 * back one answer. Commands are added first, then dispatched: Main ones run on the calling thread,
 * Task ones on the pool's workers, and some keep a responder and answer later. The tests also
 * follow the failure paths, from arguments that do not decode to bodies that throw. The last group
 * counts the notices that follow large calls, where the sizes of arguments and of reported answers
 * add up.
 */
#include "core/dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>
#include <set>
#include <stdexcept>
#include <thread>

namespace qorvex {
namespace {

// On success the text is the JSON dump, so a string answer keeps its quotes; on failure it is the
// bare error text. Expected values in the tests differ in the same way.
struct Answer {
  bool ok;
  std::string text;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Dispatches and waits for the answer of a task command as well.
  std::optional<Answer> call(std::string_view name, std::string_view args) {
    // Shared with the callback, so the promise lives as long as either side needs it. It also
    // keeps the lambda copyable, which a captured promise would not.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    bool handled = dispatcher_.dispatch(name, args, CallContext{"main"}, [promise](CommandResult r) {
      promise->set_value(r.ok() ? Answer{true, r.value().dump()} : Answer{false, r.error()});
    });
    // Returns before waiting: a call that was not handled gets no answer, and waiting on the
    // future would block for good.
    if (!handled) return std::nullopt;
    return future.get();
  }

  // Declared before the dispatcher, which refers to it, so it is built first and destroyed last.
  // The two workers matter to the test that leaves four calls waiting.
  TaskPool pool_{2};
  Dispatcher dispatcher_{pool_};
};

TEST_F(DispatcherTest, KnowsExactlyTheProgramsCommandNames) {
  // The set folds repeated names together, so a size of 49 counts distinct names.
  std::set<std::string_view> names(kCommandNames.begin(), kCommandNames.end());
  EXPECT_EQ(names.size(), 49u);
  for (auto name : kCommandNames) {
    EXPECT_GE(name.size(), 6u) << name;
    EXPECT_LE(name.size(), 24u) << name;
  }
}

TEST_F(DispatcherTest, RegisteringANameTheFrontEndDoesNotKnowEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the pool's threads are running
  for (const char* name : {"kv_delete", "kv_set2", "KV_SET", ""}) {
    // Each name dies in a child process, so the loop goes on in the parent. The names are a
    // plausible but unknown one, a known one with an extra character, one in another case and an
    // empty one.
    EXPECT_DEATH(dispatcher_.add({name, RunOn::Main, nullptr, nullptr}), "no such command") << name;
  }
}

TEST_F(DispatcherTest, MissingNamesTheCommandsNoModuleRegistered) {
  // With nothing added yet, every known name is missing. The entries added below have no body,
  // which is enough because none of them is dispatched.
  EXPECT_EQ(dispatcher_.missing().size(), kCommandNames.size());
  for (auto name : kCommandNames)
    if (name != "kv_remove" && name != "os_info") dispatcher_.add({std::string(name), RunOn::Main, nullptr, nullptr});
  EXPECT_EQ(dispatcher_.missing(), (std::vector<std::string_view>{"kv_remove", "os_info"}));
  dispatcher_.add({"os_info", RunOn::Main, nullptr, nullptr});
  dispatcher_.add({"kv_remove", RunOn::Main, nullptr, nullptr});
  EXPECT_TRUE(dispatcher_.missing().empty());
}

TEST_F(DispatcherTest, UnknownAndMisspeltNamesAreNotHandled) {
  // Every known name is registered first, so a refusal below comes from the name itself and not
  // from a command nobody added. The misspellings change case, drop or add letters, or add a
  // trailing space.
  for (auto name : kCommandNames) {
    dispatcher_.add({std::string(name), RunOn::Main, [](const ArgReader&, const CallContext&) -> CommandResult {
                       return Json(nullptr);
                     }});
  }
  for (std::string_view name : {"kv_Set", "KV_SET", "kv_se", "kv_settt", "", "app_read", "os_info "}) {
    EXPECT_FALSE(call(name, "{}").has_value()) << name;
  }
  EXPECT_EQ(Dispatcher::not_found_text("kv_Set"), "Command kv_Set not found");
}

TEST_F(DispatcherTest, MainCommandsAnswerBeforeDispatchReturnsOnTheCallingThread) {
  auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  dispatcher_.add({"os_info", RunOn::Main, [&](const ArgReader&, const CallContext& c) -> CommandResult {
                     ran_on = std::this_thread::get_id();
                     return Json(c.window_label);
                   }});
  bool answered = false;
  dispatcher_.dispatch("os_info", "{}", CallContext{"quicknote"}, [&](CommandResult r) {
    answered = true;
    EXPECT_EQ(r.value(), Json("quicknote"));
  });
  // Read straight after dispatch with no wait, so it holds only if the answer was given before
  // dispatch returned.
  EXPECT_TRUE(answered);
  EXPECT_EQ(ran_on, caller);
}

TEST_F(DispatcherTest, TaskCommandsRunOnTheWorkers) {
  auto caller = std::this_thread::get_id();
  dispatcher_.add({"kv_load_all", RunOn::Task, [&](const ArgReader&, const CallContext&) -> CommandResult {
                     // The comparison is made on the thread that runs the body, and the answer is
                     // the JSON true when that is not the caller.
                     return Json(std::this_thread::get_id() != caller);
                   }});
  auto answer = call("kv_load_all", "{}");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->text, "true");
}

TEST_F(DispatcherTest, ArgumentsThatDoNotDecodeNeverReachTheBody) {
  int runs = 0;
  dispatcher_.add({"kv_set", RunOn::Main, [&](const ArgReader& a, const CallContext&) -> CommandResult {
                     auto key = a.text("key");
                     if (!key) return key.error_value();
                     auto value = a.text("value");
                     if (!value) return value.error_value();
                     // Raised only once both arguments have decoded, so it counts complete decodes
                     // and must stay at zero through the failing cases.
                     ++runs;
                     return Json(nullptr);
                   }});
  dispatcher_.add({"app_set_close_behavior", RunOn::Main, [&](const ArgReader& a, const CallContext&) -> CommandResult {
                     auto keep = a.boolean("keepInTray");
                     if (!keep) return keep.error_value();
                     ++runs;
                     return Json(nullptr);
                   }});
  // A null is reported in the same words as an absent key, while a value of the wrong type names
  // what was found. An array and a cut-off text share one error, which names no argument because
  // there is no object to look in.
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  } cases[] = {
      {"kv_set", R"({"value":"x"})",
       "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
      {"kv_set", R"({"key":null,"value":"x"})",
       "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
      {"kv_set", R"({"key":5,"value":"x"})",
       "invalid args `key` for command `kv_set`: invalid type: integer `5`, expected a string"},
      {"app_set_close_behavior", R"({"keepInTray":"yes"})",
       "invalid args `keepInTray` for command `app_set_close_behavior`: invalid type: string \"yes\", expected a boolean"},
      {"kv_set", R"([1,2])", "invalid args for command kv_set: the arguments are not a JSON object"},
      {"kv_set", R"({"key":)", "invalid args for command kv_set: the arguments are not a JSON object"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    ASSERT_TRUE(answer) << c.args;
    EXPECT_FALSE(answer->ok) << c.args;
    EXPECT_EQ(answer->text, c.error) << c.args;
  }
  EXPECT_EQ(runs, 0);
  auto fine = call("kv_set", R"({"key":"a","value":"b","unused":[1,2,3]})");
  EXPECT_TRUE(fine->ok) << "members that no argument uses are ignored";
}

TEST_F(DispatcherTest, RecordArgumentsReportMissingAndRepeatedFields) {
  dispatcher_.add({"serial_request", RunOn::Main, [](const ArgReader& a, const CallContext&) -> CommandResult {
                     auto rec = a.record("args");
                     if (!rec) return rec.error_value();
                     // The reader is given the argument's name as well as the record, so that a
                     // missing or repeated field is reported against args. A repeat inside the
                     // inner object passes, since no reader is opened on it.
                     RecordReader fields(a, "args", *rec);
                     auto command = fields.text("command");
                     if (!command) return command.error_value();
                     return Json(*command);
                   }});
  struct Case {
    const char* args;
    bool ok;
    const char* text;
  } cases[] = {
      {R"({"args":{"command":"QORVEX:PING"}})", true, "\"QORVEX:PING\""},
      {R"({"args":{"timeoutMs":5}})", false, "invalid args `args` for command `serial_request`: missing field `command`"},
      {R"({"args":{"command":"A","command":"B"}})", false,
       "invalid args `args` for command `serial_request`: duplicate field `command`"},
      {R"({"args":{"inner":{"x":1,"x":2},"command":"A"}})", true, "\"A\""},
      {R"({"args":"QORVEX:PING"})", false,
       "invalid args `args` for command `serial_request`: invalid type: string \"QORVEX:PING\", expected a map"},
  };
  for (const auto& c : cases) {
    auto answer = call("serial_request", c.args);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ok, c.ok) << c.args;
    EXPECT_EQ(answer->text, c.text) << c.args;
  }
}

TEST_F(DispatcherTest, AJobThatFailsByItselfIsAnsweredByItsFamily) {
  // The last part of the entry turns the failure text into the command's answer. Here it puts the
  // store's error code in front of the text, which carries the command's name and the exception's
  // message.
  dispatcher_.add({"kv_set", RunOn::Task,
                   [](const ArgReader&, const CallContext&) -> CommandResult { throw std::runtime_error("disk on fire"); },
                   [](const std::string& text) -> CommandResult { return make_error("STORE_WRITE_FAILED", text); }});
  // Throws something that is not a std::exception, so there is no message to quote. The handler
  // ignores the text and answers with a success, which shows that a family may choose not to
  // report a failure.
  dispatcher_.add({"diagnostics_tail", RunOn::Task,
                   [](const ArgReader&, const CallContext&) -> CommandResult { throw 42; },
                   [](const std::string&) -> CommandResult { return Json(""); }});
  auto set = call("kv_set", "{}");
  EXPECT_FALSE(set->ok);
  EXPECT_EQ(set->text, "STORE_WRITE_FAILED: task kv_set panicked with message \"disk on fire\"");
  auto tail = call("diagnostics_tail", "{}");
  EXPECT_TRUE(tail->ok);
  EXPECT_EQ(tail->text, "\"\"");
}

// A command that answers later holds no worker while it waits: with both workers' worth of
// such calls waiting, another task command still runs. Its answer may come from any
// thread, once, and a body that fails by itself before answering is answered for it.
TEST_F(DispatcherTest, ACommandThatAnswersLaterHoldsNoWorker) {
  std::mutex mutex;
  std::vector<Responder> waiting;
  CommandEntry later{"http_request", RunOn::Task};
  // Keeps the responder and returns without answering, which frees the worker. The argument fail
  // picks the other paths: a value that is not a boolean is answered at once, and true throws
  // before any answer is given.
  later.later = [&](const ArgReader& a, const CallContext& call, Responder respond) {
    auto fail = a.boolean("fail");
    if (!fail) return respond(fail.error_value());
    if (*fail) throw std::runtime_error("no network");
    // The test builds its context from a window label alone, so a time that is set here was filled
    // in on the way to the body.
    EXPECT_NE(call.received, std::chrono::steady_clock::time_point{}) << "the time the call came";
    std::lock_guard lock(mutex);
    waiting.push_back(std::move(respond));
  };
  dispatcher_.add(std::move(later));
  dispatcher_.add({"kv_load_all", RunOn::Task, [](const ArgReader&, const CallContext&) -> CommandResult {
                     return Json("answered");
                   }});

  std::vector<std::future<Answer>> answers;
  // Four calls are twice the number of workers, so if a waiting call held its worker, the
  // kv_load_all call below would not be answered. They are dispatched directly because the helper
  // would block on the first one.
  for (int i = 0; i < 4; ++i) {
    auto promise = std::make_shared<std::promise<Answer>>();
    answers.push_back(promise->get_future());
    ASSERT_TRUE(dispatcher_.dispatch("http_request", R"({"fail":false})", CallContext{"main"}, [promise](CommandResult r) {
      promise->set_value(r.ok() ? Answer{true, r.value().dump()} : Answer{false, r.error()});
    }));
  }
  EXPECT_EQ(call("kv_load_all", "{}")->text, "\"answered\"");
  EXPECT_EQ(call("http_request", R"({"fail":"x"})")->text,
            "invalid args `fail` for command `http_request`: invalid type: string \"x\", expected a boolean");
  EXPECT_EQ(call("http_request", R"({"fail":true})")->text, "COMMAND_FAILED: task http_request panicked with message \"no network\"");

  std::vector<Responder> responders;
  {
    std::lock_guard lock(mutex);
    // Taken out under the lock, so the responders can then be called without holding it.
    responders.swap(waiting);
  }
  ASSERT_EQ(responders.size(), 4u);
  std::thread elsewhere([&] {
    for (auto& respond : responders) {
      respond(Json("late"));
      // The second answer must be discarded by the responder. If it reached the callback, setting
      // the promise again would throw on this thread.
      respond(Json("twice"));
    }
  });
  elsewhere.join();
  for (auto& answer : answers) EXPECT_EQ(answer.get().text, "\"late\"");
}

// A call whose arguments are large is followed by a notice, once it is answered, so that the
// allocator's free memory can be given back; other calls are not, however large their answer:
// the answer's size is reported by whoever writes it out (see AnswersAreJudgedByTheirText).
TEST(DispatcherLargeCalls, AreNoticedOnceAnswered) {
  constexpr std::size_t kLarge = 1000;
  const std::string big(kLarge, 'x');
  // The key and punctuation add 11 characters to the 1000, so the text is 1011 long and past the
  // large size.
  const std::string big_args = Json{{"text", big}}.dump();
  struct Case {
    const char* what;
    RunOn run_on;
    bool later;
    std::string args;
    Json answer;  // null: the command answers with an error
    bool noticed;
  };
  // Only the size of the arguments decides here. The answer of many small records holds 250 texts
  // of four characters, 1000 in all, and still brings no notice. An error answer or a late one
  // does not cancel the notice that large arguments call for.
  const Case cases[] = {
      {"small task", RunOn::Task, false, "{}", Json("small"), false},
      {"small object with many keys", RunOn::Task, false, "{}", Json{{"a", 1}, {"b", "two"}, {"c", Json::array({1, 2})}}, false},
      {"large arguments", RunOn::Task, false, big_args, Json("small"), true},
      {"large arguments, error answer", RunOn::Task, false, big_args, Json(nullptr), true},
      {"large answer", RunOn::Task, false, "{}", Json{{"doc", big}}, false},
      {"large answer of many small records", RunOn::Task, false, "{}", Json(std::vector<std::string>(kLarge / 4, "abcd")), false},
      {"large arguments on the calling thread", RunOn::Main, false, big_args, Json("small"), true},
      {"large arguments, answered later", RunOn::Http, true, big_args, Json(1), true},
      {"large answer given later", RunOn::Http, true, "{}", Json(big), false},
      {"small answer given later", RunOn::Http, true, "{}", Json(1), false},
  };
  for (const Case& c : cases) {
    // Atomic, because the notice and the answer may come on a worker while the test waits on its
    // own thread.
    std::atomic<int> noticed{0};
    std::atomic<bool> before_answer{false};
    std::atomic<bool> answered_yet{false};
    {
      TaskPool pool{1};
      Dispatcher dispatcher{pool};
      dispatcher.after_large_calls(kLarge, [&] {
        noticed += 1;
        // Records a notice that overtakes its answer, which a count alone would not reveal.
        if (!answered_yet) before_answer = true;
      });
      const Json answer = c.answer;
      auto result = [answer]() -> CommandResult {
        if (answer.is_null()) return make_error("COMMAND_FAILED", "no");
        return answer;
      };
      CommandEntry entry{"kv_load_all", c.run_on};
      // An entry gets either a body that returns its answer or a later function that is handed a
      // responder. Both use the same result, so a case differs only in how the answer is
      // delivered.
      if (c.later) entry.later = [result](const ArgReader&, const CallContext&, Responder respond) { respond(result()); };
      else entry.body = [result](const ArgReader&, const CallContext&) { return result(); };
      dispatcher.add(std::move(entry));
      std::promise<void> answered;
      ASSERT_TRUE(dispatcher.dispatch("kv_load_all", c.args, CallContext{"main"}, [&](CommandResult) {
        answered_yet = true;
        answered.set_value();
      }));
      // Waits for the answer only. The notice comes after it, so the counts are not read until the
      // pool has ended.
      answered.get_future().get();
    }  // the pool ends here, after every job it was given
    EXPECT_EQ(noticed.load(), c.noticed ? 1 : 0) << c.what;
    EXPECT_FALSE(before_answer.load()) << c.what;
  }
}

// An answer sent on as text of the large size or more is noticed, a shorter one is not, and
// nothing is noticed with no notice set.
TEST(DispatcherLargeCalls, AnswersAreJudgedByTheirText) {
  constexpr std::size_t kLarge = 1000;
  TaskPool pool{1};
  Dispatcher quiet{pool};
  // Has no notice set, so a size well past the bound must simply pass.
  quiet.answered(kLarge * 10);
  Dispatcher dispatcher{pool};
  int noticed = 0;
  dispatcher.after_large_calls(kLarge, [&] { noticed += 1; });
  // One short of the bound brings nothing, while exactly 1000 does, so the bound is inclusive. The
  // two reports that follow give one notice each.
  dispatcher.answered(kLarge - 1);
  EXPECT_EQ(noticed, 0);
  dispatcher.answered(kLarge);
  dispatcher.answered(kLarge * 10);
  EXPECT_EQ(noticed, 2);
}

// Middling calls count together: a run of them that comes to the large size is noticed once,
// after the call that reached it, and the count starts again; the answers reported through
// `answered` count toward the same total.
TEST(DispatcherLargeCalls, MiddlingCallsCountTogether) {
  constexpr std::size_t kLarge = 1000;
  TaskPool pool{1};
  Dispatcher dispatcher{pool};
  int noticed = 0;
  dispatcher.after_large_calls(kLarge, [&] { noticed += 1; });
  CommandEntry entry{"kv_patch", RunOn::Main};
  entry.body = [](const ArgReader&, const CallContext&) -> CommandResult { return Json(1); };
  dispatcher.add(std::move(entry));
  // The braces, key and quotes take 8 characters and the value 292, which makes 300. The check
  // below guards that figure, since the expected sequence depends on it.
  const std::string args = Json{{"t", std::string(292, 'x')}}.dump();
  ASSERT_EQ(args.size(), 300U);
  std::vector<int> seen;
  for (int call = 0; call < 7; ++call) {
    ASSERT_TRUE(dispatcher.dispatch("kv_patch", args, CallContext{"main"}, [](CommandResult) {}));
    // Sampled after each call to show which one brought the notice. The count restarts from zero
    // and does not keep the 200 left over from 1200: otherwise the last three calls would reach
    // 1100 and the seventh sample would be 2.
    seen.push_back(noticed);
  }
  // 300, 600, 900, 1200: noticed; then 300, 600, 900.
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 1, 1, 1}));
  // The last three calls left 900 in the count. Adding 99 gives 999, still short, and the single
  // character after it makes 1000 and brings the second notice.
  dispatcher.answered(99);
  EXPECT_EQ(noticed, 1);
  dispatcher.answered(1);
  EXPECT_EQ(noticed, 2);
}

}  // namespace
}  // namespace qorvex
