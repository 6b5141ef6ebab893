// What the window's thread does while a page starts, for bench/startup/mainThread.mjs. This
// thread serves every file the page asks for and answers its calls, and the web engine runs
// its own work for the page here too: whatever else holds it delays them all. With
// QORVEX_MAIN_THREAD_TRACE set in the environment, the program writes lines to standard
// error, times as milliseconds of the system clock (the page's performance.timeOrigin is on
// the same clock):
//   "main-thread <ms> mark <what>"          a step of the start
//   "main-thread <ms> span <ms> <what>"     work from its start, and how long it took
// The spans are events ("event <type> <receiver's class>"), files served ("file <url>") and
// the page's calls ("call <command>", until the command answers or hands its work on). The
// set-up before the event loop runs outside any event: only its marks show it.
// Unset, each function here is one test of a flag read once.
#pragma once

#include <QApplication>

#include <string>
#include <string_view>

namespace qorvex::shell {

bool main_thread_traced();
void trace_mark(std::string_view what);

// A span from construction to destruction, named "<kind> <what>".
class TraceSpan {
 public:
  TraceSpan(std::string_view kind, std::string_view what);
  ~TraceSpan();
  TraceSpan(const TraceSpan&) = delete;
  TraceSpan& operator=(const TraceSpan&) = delete;

 private:
  std::string what_;
  double started_ = 0;
};

// The application object, tracing each event that holds the thread over a millisecond (the
// outermost one; events nested in it are its own work), by receiver class and event type.
class TracedApplication : public QApplication {
 public:
  TracedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  int depth_ = 0;
};

}  // namespace qorvex::shell
