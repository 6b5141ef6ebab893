#include "shell/next_paint.h"
#include "support/event_loop.h"
#include "support/test_app.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace qorvex::shell {
namespace {

using qorvex::testing::spin;

using namespace std::chrono_literals;

QApplication& app() { return qorvex::testing::test_app<QApplication>(); }

// A widget shown and painted once, as the engine's view is by the time a page reports ready.
std::unique_ptr<QWidget> painted_widget() {
  auto widget = std::make_unique<QWidget>();
  widget->resize(120, 80);
  widget->show();
  widget->repaint();
  QCoreApplication::processEvents();
  return widget;
}

// The action waits for the next paint: not run before it, run once after it, and not run
// again by a later paint or by the limit. The limit is far off so that only the paint can
// have run it.
TEST(AfterNextPaint, RunsOnceJustAfterTheNextPaint) {
  app();
  QObject owner;
  auto widget = painted_widget();
  int runs = 0;
  after_next_paint(&owner, widget.get(), [&] { ++runs; }, 10min);
  spin([] { return false; }, 50);
  EXPECT_EQ(runs, 0) << "ran without a paint";
  widget->repaint();
  EXPECT_EQ(runs, 0) << "ran inside the paint";
  spin([&] { return runs > 0; }, 20000);
  EXPECT_EQ(runs, 1);
  widget->repaint();
  spin([] { return false; }, 50);
  EXPECT_EQ(runs, 1);
}

// Without a paint the action runs once the limit has passed: a widget never painted, one
// gone meanwhile, or none at all. Gone owners run nothing.
TEST(AfterNextPaint, RunsAtTheLimitWithoutAPaintAndNeverForAGoneOwner) {
  app();
  enum class Widget { Unpainted, Destroyed, None };
  for (Widget kind : {Widget::Unpainted, Widget::Destroyed, Widget::None}) {
    QObject owner;
    auto widget = kind == Widget::None ? nullptr : painted_widget();
    int runs = 0;
    after_next_paint(&owner, widget.get(), [&] { ++runs; }, 30ms);
    if (kind == Widget::Destroyed) widget.reset();
    // Generous: a busy machine delays the limit, never brings it forward.
    spin([&] { return runs > 0; }, 20000);
    spin([] { return false; }, 60);
    EXPECT_EQ(runs, 1) << int(kind);
  }
  int runs = 0;
  {
    QObject owner;
    after_next_paint(&owner, nullptr, [&] { ++runs; }, 30ms);
  }
  spin([] { return false; }, 200);
  EXPECT_EQ(runs, 0) << "ran after its owner was gone";
}

}  // namespace
}  // namespace qorvex::shell
