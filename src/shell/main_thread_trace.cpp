/*
 * Times work on the calling thread and writes it to standard error when tracing is on. Marks print
 * at once, a TraceSpan prints from its destructor, and notify wraps the delivery of an outermost
 * event. Each asks main_thread_traced first, so an untraced run formats no text.
 */
#include "shell/main_thread_trace.h"

#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qorvex::shell {
namespace {

constexpr double kLongEventMs = 1.0;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void print_span(double started, double took, const std::string& what) {
  std::fprintf(stderr, "main-thread %.3f span %.3f %s\n", started, took, what.c_str());
}

}  // namespace

bool main_thread_traced() {
  // Only the variable's presence counts: an empty value turns tracing on too. Changes to the
  // environment after the first call go unseen.
  static const bool traced = std::getenv("QORVEX_MAIN_THREAD_TRACE") != nullptr;
  return traced;
}

void trace_mark(std::string_view what) {
  if (main_thread_traced())
    std::fprintf(stderr, "main-thread %.3f mark %.*s\n", now_ms(), int(what.size()), what.data());
}

TraceSpan::TraceSpan(std::string_view kind, std::string_view what) {
  if (!main_thread_traced()) return;
  what_.append(kind).append(" ").append(what);
  started_ = now_ms();
}

TraceSpan::~TraceSpan() {
  if (main_thread_traced()) print_span(started_, now_ms() - started_, what_);
}

TracedApplication::TracedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TracedApplication::notify(QObject* receiver, QEvent* event) {
  // Above depth 0 the event is delivered inside one already being timed, whose span includes it.
  if (!main_thread_traced() || depth_ > 0) return QApplication::notify(receiver, event);
  // Read before delivery: the receiver may be gone after it.
  const std::string what = "event " + std::to_string(int(event->type())) + " " + receiver->metaObject()->className();
  const double started = now_ms();
  ++depth_;
  const bool handled = QApplication::notify(receiver, event);
  --depth_;
  const double took = now_ms() - started;
  if (took > kLongEventMs) print_span(started, took, what);
  return handled;
}

}  // namespace qorvex::shell
