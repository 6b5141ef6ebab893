#include "shell/web_window.h"

#include "build_config.h"

#include "core/access/app_origin.h"
#include "shell/app_page.h"
#include "shell/framework_commands.h"
#include "shell/next_paint.h"
#include "shell/page_bridge.h"
#include "shell/window_material.h"
#include "shell/window_placement.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdlib>

namespace qorvex::shell {
namespace {

QWebEngineScript document_script(const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

// The cloud API the page talks to: the build's, unless QORVEX_TEST_CLOUD_URL names another
// (for the program's own tests, like QORVEX_CA_FILE).
QString cloud_url() {
  if (const char* url = std::getenv("QORVEX_TEST_CLOUD_URL"); url && *url) return QString::fromUtf8(url);
  return QString::fromUtf8(build::kCloudUrl);
}

QString read_resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QJsonObject native_window_info(const QString& label, const std::vector<std::string>& system_settings,
                               const std::optional<std::string>& language, const std::optional<std::string>& time_zone,
                               bool new_home) {
  QJsonArray settings_pages;
  for (const std::string& page : system_settings) settings_pages.append(QString::fromStdString(page));
  QJsonObject info{{"label", label}, {"cloudUrl", cloud_url()}, {"systemSettings", settings_pages}};
  if (language) info.insert("language", QString::fromStdString(*language));
  if (time_zone) info.insert("timeZone", QString::fromStdString(*time_zone));
  if (new_home) info.insert("newHome", true);
  return info;
}

std::optional<std::string> system_time_zone_name() {
  const QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  // Only a zone the database holds a file for: a rule written out in TZ ("UTC0", "<+05>-5") is
  // a zone too, but not one the engine names the same way.
  if (name.isEmpty() || name.startsWith(u'/') || name.contains(QLatin1String(".."))) return std::nullopt;
  const QString folder = qEnvironmentVariableIsEmpty("TZDIR") ? QStringLiteral("/usr/share/zoneinfo") : qEnvironmentVariable("TZDIR");
  if (!QFileInfo(folder + u'/' + name).isFile()) return std::nullopt;
  return name.toStdString();
}

QUrl app_page_url(const std::string& page) {
  return QUrl(QString::fromLatin1(kAppOrigin) + "/" + QString::fromStdString(page));
}

WebWindow::WebWindow(const WindowDefinition& def, QWebEngineProfile* profile, ShellServices services,
                     const std::optional<std::string>& language, bool new_home)
    : QWidget(nullptr), label_(QString::fromStdString(def.label)), page_url_(app_page_url(def.page)), resizable_(def.resizable) {
  Qt::WindowFlags flags = Qt::Window;
  if (!def.decorations) flags |= Qt::FramelessWindowHint;
  if (def.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (def.skip_taskbar) flags |= Qt::Tool;
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(def.title));
  // A window is transparent so that its backdrop material shows through the page. Where
  // there is none, the page paints every pixel itself, and a window with an alpha channel
  // would only cost the display server: the first show of one takes about 20 ms longer.
  const bool see_through = def.transparent && has_backdrop_material();
  if (see_through) setAttribute(Qt::WA_TranslucentBackground);
  resize(int(def.width), int(def.height));
  if (def.min_width || def.min_height) setMinimumSize(int(def.min_width.value_or(0)), int(def.min_height.value_or(0)));
  if (def.max_width || def.max_height)
    setMaximumSize(int(def.max_width.value_or(QWIDGETSIZE_MAX)), int(def.max_height.value_or(QWIDGETSIZE_MAX)));
  if (!def.resizable) setFixedSize(int(def.width), int(def.height));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  FrameworkCommands* framework = &services.framework;
  page_ = new AppPage(
      profile,
      [this, framework](const QUrl& url) { framework->open_link(url, label_.toStdString(), bridge_->origin()); },
      view_);
  if (see_through) page_->setBackgroundColor(Qt::transparent);
  view_->setPage(page_);
  // Dropped files are left to the page itself; one it does not handle would navigate to
  // the file, which AppPage refuses.
  layout->addWidget(view_);

  bridge_ = new PageBridge(label_, this, page_, services);
  bridge_->setParent(this);
  auto* channel = new QWebChannel(page_);
  channel->registerObject(QStringLiteral("qorvex"), bridge_);
  page_->setWebChannel(channel);

  const QJsonObject info =
      native_window_info(label_, framework->system_settings_pages(), language, system_time_zone_name(), new_home);
  auto* scripts = &page_->scripts();
  scripts->insert(document_script(QStringLiteral("qwebchannel"), read_resource(":/qtwebchannel/qwebchannel.js")));
  // One web channel per page: every caller shares the connection that `connect()` makes,
  // since a second channel on the same transport would take the first one's replies.
  scripts->insert(document_script(
      QStringLiteral("qorvex-window"),
      "(() => { let ready = null; const info = " + QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)) +
          "; info.connect = () => ready || (ready = new Promise((resolve) => new QWebChannel(qt.webChannelTransport, "
          "(ch) => resolve(ch.objects.qorvex)))); Object.defineProperty(window, '__QORVEX_NATIVE__', "
          "{value: Object.freeze(info)}); })();"));

  page_->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  if (def.centred) centre();
}

void WebWindow::load_page() { page_->setUrl(page_url_); }

void WebWindow::centre() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  move(centred_origin(screen->availableGeometry(), size()));
}

void WebWindow::set_inner_size(QSize size) {
  if (resizable_) resize(size);
  else setFixedSize(size);
}

void WebWindow::prepare_off_screen() {
  if (isVisible()) return;
  setAttribute(Qt::WA_DontShowOnScreen, true);
  QWidget::setVisible(true);
  // The pointer's picture is read from the cursor theme the first time a window uses it;
  // read it now rather than when the window shows.
  setCursor(Qt::ArrowCursor);
  unsetCursor();
}

void WebWindow::after_next_frame(std::function<void()> then, std::chrono::milliseconds at_most) {
  // The engine draws the page into a widget of its own inside the view.
  QWidget* drawn_into = view_->focusProxy() ? view_->focusProxy() : view_;
  after_next_paint(this, drawn_into, std::move(then), at_most);
}

bool WebWindow::on_screen() const { return isVisible() && !testAttribute(Qt::WA_DontShowOnScreen); }

void WebWindow::setVisible(bool visible) {
  if (visible && testAttribute(Qt::WA_DontShowOnScreen)) {
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // A prepared window is already shown, off screen: only its native window is mapped now.
    // A hide and a fresh show would tell the page it was hidden and have it draw anew.
    if (QWindow* native = windowHandle()) {
      native->setVisible(true);
      return;
    }
  }
  QWidget::setVisible(visible);
}

void WebWindow::closeEvent(QCloseEvent* event) {
  if (close_handler_ && !close_handler_(*this)) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace qorvex::shell
