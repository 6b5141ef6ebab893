// startup-floor: the least a program of this kind can do to show a page: one web engine
// window, shown at once, whose page comes from a custom scheme and talks to the program
// over a web channel. The start-up benchmark runs it next to the program as the floor
// that the program's own start is measured against.
//
// With --show-when-ready it shows its window the way the program does: the page loads and
// draws off screen, and the window is shown once the page, two animation frames after it
// drew, says it is ready. That floor is the least time a window shown that way can take.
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

namespace {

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
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto* body = new QBuffer(job);
    body->setData(kPage);
    job->reply("text/html", body);
  }
};

class Floor : public QObject {
  Q_OBJECT
 public:
  explicit Floor(QWidget* window_to_show) : window_(window_to_show) {}
 public slots:
  void ready() {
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

  QApplication app(argc, argv);
  const bool when_ready = QApplication::arguments().contains(QStringLiteral("--show-when-ready"));
  QWebEngineProfile profile;
  profile.installUrlSchemeHandler("floor", new PageHandler(&profile));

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
  if (when_ready) view.setAttribute(Qt::WA_DontShowOnScreen, true);
  view.show();
  return QApplication::exec();
}

#include "floor.moc"
