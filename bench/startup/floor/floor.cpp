// startup-floor: the least a program of this kind can do to show a page: one web engine
// window, shown at once, whose page comes from a custom scheme and talks to the program
// over a web channel. The start-up benchmark runs it next to the program as the floor
// that the program's own start is measured against.
//
// With --show-when-ready it shows its window the way the program does: the page loads and
// draws off screen, and the window is shown once the page, two animation frames after it
// drew, says it is ready. That floor is the least time a window shown that way can take.
//
// With --script FILE (and --show-when-ready) its page loads FILE as a module script from the
// scheme, as the program loads its own; the benchmark hands it a bundle that renders one
// heading with React and then says it is ready. That floor is what the engine, the shell and
// React cost before the program's own start begins.
//
// With QORVEX_MAIN_THREAD_TRACE set it traces its window thread as the program does
// (bench/startup/mainThread.mjs).
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QObject>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>

#include "shell/main_thread_trace.h"

namespace {

using qorvex::shell::TraceSpan;
using qorvex::shell::trace_mark;

constexpr char kScriptPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Floor</title>
<style>body{margin:0;font:16px sans-serif;background:#f4f5f7;color:#1b1d21}h1{margin:48px}</style>
<script type="module" src="/floor.js"></script>
</head><body><div id="root"></div></body></html>)";

constexpr char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Floor</title>
<style>body{margin:0;font:16px sans-serif;background:#f4f5f7;color:#1b1d21}h1{margin:48px}</style>
</head><body><h1>Floor</h1><p id="state">connecting</p>
<script>
new QWebChannel(qt.webChannelTransport, (channel) => {
  const ready = () => channel.objects.floor.ready();
  if (location.search === "?when-ready") requestAnimationFrame(() => requestAnimationFrame(ready));
  else ready();
  document.getElementById("state").textContent = "connected";
});
</script></body></html>)";

class PageHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageHandler(QByteArray script, QObject* parent) : QWebEngineUrlSchemeHandler(parent), script_(std::move(script)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const TraceSpan traced("file", job->requestUrl().path().toStdString());
    auto* body = new QBuffer(job);
    if (job->requestUrl().path() == QStringLiteral("/floor.js")) {
      body->setData(script_);
      job->reply("text/javascript", body);
      return;
    }
    body->setData(script_.isEmpty() ? kPage : kScriptPage);
    job->reply("text/html", body);
  }

 private:
  QByteArray script_;
};

class Floor : public QObject {
  Q_OBJECT
 public:
  explicit Floor(QWidget* window_to_show) : window_(window_to_show) {}
 public slots:
  void ready() {
    const TraceSpan traced("call", "ready");
    if (!window_ || !window_->testAttribute(Qt::WA_DontShowOnScreen)) return;
    // Shown off screen already: only its native window is mapped now, as the program does.
    window_->setAttribute(Qt::WA_DontShowOnScreen, false);
    if (QWindow* native = window_->windowHandle()) native->setVisible(true);
  }

 private:
  QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
  QWebEngineUrlScheme scheme("floor");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);

  qorvex::shell::TracedApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  const bool when_ready = arguments.contains(QStringLiteral("--show-when-ready"));
  QByteArray page_script;
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--script")); at >= 0 && at + 1 < arguments.size()) {
    QFile file(arguments[at + 1]);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    page_script = file.readAll();
  }
  QWebEngineProfile profile;
  profile.installUrlSchemeHandler("floor", new PageHandler(page_script, &profile));

  QWebEngineView view;
  auto* page = new QWebEnginePage(&profile, &view);
  view.setPage(page);
  auto* channel = new QWebChannel(page);
  Floor floor(when_ready ? &view : nullptr);
  channel->registerObject(QStringLiteral("floor"), &floor);
  page->setWebChannel(channel);

  QFile script_file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  script_file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setSourceCode(QString::fromUtf8(script_file.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  page->scripts().insert(script);

  view.setWindowTitle(QStringLiteral("Floor"));
  view.resize(1220, 800);
  page->setUrl(QUrl(when_ready ? QStringLiteral("floor://localhost/index.html?when-ready")
                               : QStringLiteral("floor://localhost/index.html")));
  trace_mark("page load started");
  if (when_ready) view.setAttribute(Qt::WA_DontShowOnScreen, true);
  view.show();
  trace_mark("event loop");
  return QApplication::exec();
}

#include "floor.moc"
