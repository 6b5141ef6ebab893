// A program window: a top-level widget holding one web view that shows the embedded front
// end, with the page bridge on its web channel and the window's label injected before any
// page script runs.
#pragma once

#include "core/context/window_definition.h"
#include "shell/shell_services.h"

#include <QJsonObject>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace qorvex::shell {

class AppPage;
class PageBridge;

class WebWindow : public QWidget {
  Q_OBJECT
 public:
  // The page is not loaded yet: see load_page. `language` is the stored interface language
  // when the program knows it before the page starts, and `new_home` whether the home holds no
  // setup document (see native_window_info).
  WebWindow(const WindowDefinition& definition, QWebEngineProfile* profile, ShellServices services,
            const std::optional<std::string>& language = std::nullopt, bool new_home = false);

  // Starts loading the window's page. The engine takes each step of a page load on the main
  // thread, so a caller with more set-up to do on that thread does it first.
  void load_page();

  const QString& label() const { return label_; }
  QWebEngineView* view() const { return view_; }
  AppPage* page() const { return page_; }
  PageBridge* bridge() const { return bridge_; }

  // Centres the window on the screen it is on (or the primary screen).
  void centre();
  // Sets the size of the window's content. A window the user cannot resize keeps a fixed
  // size, which the page may still change (the quick-note window follows its content).
  void set_inner_size(QSize size);
  // Shows the window to the toolkit and the web engine but not on the screen: the page
  // renders and the window's surface is set up while the program starts, so the first
  // real show only has to put it on the screen. Not in the task bar meanwhile.
  void prepare_off_screen();
  // Whether the window is shown on the screen (not hidden, nor only prepared).
  bool on_screen() const;
  // Runs `then` once, just after the view next paints a frame of the page, or after `at_most`
  // if no frame comes by then. A page that reports its frame drawn has made it, but the
  // engine hands it to the window a frame or two later: a window put on the screen before
  // that shows what the view last painted (before the page rendered, an empty page).
  void after_next_frame(std::function<void()> then, std::chrono::milliseconds at_most);
  void setVisible(bool visible) override;
  // Decides what a close request does; without a handler the window closes.
  void set_close_handler(std::function<bool(WebWindow&)> handler) { close_handler_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString label_;
  QUrl page_url_;
  bool resizable_;
  QWebEngineView* view_ = nullptr;
  AppPage* page_ = nullptr;
  PageBridge* bridge_ = nullptr;
  std::function<bool(WebWindow&)> close_handler_;
};

// What the page finds in `window.__QORVEX_NATIVE__` (besides `connect`): the window's label,
// the cloud API's address, the system settings pages the program can open and, when known, the
// stored interface language, so that the page can ask for its texts before it has read the
// settings (the page still decides by the settings it reads), and the system's time zone, so
// that the page need not ask the engine's locale library for its name. `newHome` is there, true,
// only for a home without a setup document: the page then asks for its setup's welcome step,
// that home's first screen, beside its first scripts (it still decides by the documents).
QJsonObject native_window_info(const QString& label, const std::vector<std::string>& system_settings,
                               const std::optional<std::string>& language,
                               const std::optional<std::string>& time_zone = std::nullopt, bool new_home = false);

// The document the page keeps its first-run setup in.
inline constexpr char kSetupDocument[] = "qorvex.native.onboarding.v1";

// Whether a home is new, by what peeking its setup document gave: one that holds none (or none
// that could be read) is.
inline bool is_new_home(const std::optional<std::string>& setup_document) { return !setup_document.has_value(); }

// The system's time zone by its database name ("Asia/Tashkent", "Etc/UTC"); nothing when the
// system names none the time zone database holds.
std::optional<std::string> system_time_zone_name();

// The program's page address for a window page ("index.html").
QUrl app_page_url(const std::string& page);

}  // namespace qorvex::shell
