#include "shell/next_paint.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace qorvex::shell {
namespace {

// Watches one widget's paints until its action has run, then goes.
class NextPaint final : public QObject {
 public:
  NextPaint(QObject* owner, QWidget* watched, std::function<void()> then, std::chrono::milliseconds at_most)
      : QObject(owner), watched_(watched), then_(std::move(then)) {
    if (watched) watched->installEventFilter(this);
    QTimer::singleShot(at_most, this, [this] { finish(); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    // Run once the paint has been delivered, so that what the widget drew is in its window.
    if (event->type() == QEvent::Paint) QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  void finish() {
    if (!then_) return;
    if (watched_) watched_->removeEventFilter(this);
    auto then = std::exchange(then_, nullptr);
    deleteLater();
    then();
  }

  QPointer<QWidget> watched_;
  std::function<void()> then_;
};

}  // namespace

void after_next_paint(QObject* owner, QWidget* watched, std::function<void()> then, std::chrono::milliseconds at_most) {
  new NextPaint(owner, watched, std::move(then), at_most);
}

}  // namespace qorvex::shell
