/*
 * Runs the framework commands that a page calls by a "module:command" name. run() parses the
 * arguments, offers the call to the file dialogs, whose answer may come later, and otherwise
 * answers at once with what run_now() returns. run_now() handles windows, events, the opener and
 * clipboard text and leaves the remaining names to DesktopCommands. Links followed in a page enter
 * through open_link(), which gets its grants from judge_call() and then shares open_url() with the
 * command.
 */
#include "shell/framework_commands.h"

#include "build_config.h"
#include "core/dispatch/args.h"
#include "base/log.h"
#include "shell/desktop_commands.h"
#include "shell/event_hub.h"
#include "shell/page_bridge.h"
#include "shell/web_window.h"
#include "services/desktop_platform.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QVariant>
#include <QWindow>

namespace qorvex::shell {
namespace {

// Only the first colon splits: "a:b:c" gives "a" and "b:c". Without a colon, npos + 1 wraps to 0
// and both halves hold the whole name.
std::pair<std::string, std::string> split_name(const std::string& name) {
  auto colon = name.find(':');
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// The desktop's URL handler is started with the address as one argument, never through a
// shell.
bool open_with_desktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

// The pages of the system settings that the front end sends a person to.
constexpr const char* kSystemSettingsPages[] = {"notifications"};
constexpr std::string_view kSystemSettingsScheme = "ms-settings:";

}  // namespace

FrameworkCommands::FrameworkCommands(const CommandPermissionTable& permissions, EventHub& events,
                                     DesktopCommands& desktop, UrlOpener open_url)
    : permissions_(permissions),
      events_(events),
      desktop_(desktop),
      open_with_desktop_(open_url ? std::move(open_url) : UrlOpener(&open_with_desktop)),
      system_settings_(make_system_settings()) {}

// Lists the pages this desktop can show: one for which command_for() finds no command is left out,
// the same test open_url() makes before starting one.
std::vector<std::string> FrameworkCommands::system_settings_pages() const {
  std::vector<std::string> pages;
  for (const char* page : kSystemSettingsPages)
    if (!system_settings_->command_for(page).empty()) pages.emplace_back(page);
  return pages;
}

void FrameworkCommands::run(const std::string& name, const std::string& args_json, PageBridge& caller,
                            std::span<const CommandGrant* const> grants, Answer answer) {
  auto parsed = parse_args(args_json, name);
  if (!parsed) return answer(parsed.error_value());
  auto [module, command] = split_name(name);
  // `answer` is passed as a copy, since a call that is no dialog still needs it on the next line.
  if (desktop_.open_dialog(module, command, parsed->object, caller.window(), answer)) return;
  answer(run_now(name, *parsed, caller, grants));
}

// A name that matches no branch, such as "app:other", is offered to DesktopCommands last and
// becomes "not found" when that returns nullopt. Of the branches, only open_url() is given
// `grants`.
CommandResult FrameworkCommands::run_now(const std::string& name, const ParsedArgs& parsed, PageBridge& caller,
                                         std::span<const CommandGrant* const> grants) {
  const Json& args = parsed.object;
  auto [module, command] = split_name(name);
  if (module == "window") return window_command(command, args, caller);
  if (module == "event") return event_command(command, args, caller);
  if (module == "app" && command == "version") return Json(build::kVersion);
  if (module == "opener" && command == "open_url") return open_url(args, grants);
  if (module == "opener" && command == "reveal_item_in_dir") return reveal_item(args);
  if (module == "clipboard" && command == "write_text") {
    ArgReader reader(parsed, name);
    auto text = reader.text("text");
    if (!text) return text.error_value();
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    return Json(nullptr);
  }
  if (auto answer = desktop_.run(module, command, args, caller.label().toStdString()))
    return std::move(*answer);
  return Error{"Command " + name + " not found"};
}

CommandResult FrameworkCommands::window_command(const std::string& command, const Json& args,
                                                PageBridge& caller) {
  WebWindow* window = caller.window();
  if (!window) return Error{"window not found"};
  if (command == "is_maximized") return Json(window->isMaximized());
  if (command == "is_visible") return Json(window->on_screen());
  if (command == "is_minimized") return Json(window->isMinimized());
  if (command == "is_focused") return Json(window->isActiveWindow());
  if (command == "minimize") {
    window->showMinimized();
    return Json(nullptr);
  }
  if (command == "maximize") {
    window->showMaximized();
    return Json(nullptr);
  }
  if (command == "unmaximize") {
    window->showNormal();
    return Json(nullptr);
  }
  if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
    if (window->isMaximized()) window->showNormal();
    else window->showMaximized();
    return Json(nullptr);
  }
  if (command == "show") {
    window->show();
    return Json(nullptr);
  }
  if (command == "hide") {
    window->hide();
    return Json(nullptr);
  }
  if (command == "close") {
    window->close();
    return Json(nullptr);
  }
  if (command == "center") {
    window->centre();
    return Json(nullptr);
  }
  if (command == "set_focus") {
    // Shown first, because a hidden window cannot take the focus.
    window->show();
    window->raise();
    window->activateWindow();
    return Json(nullptr);
  }
  if (command == "start_dragging") {
    // The native handle exists only once the window has been created; without it the drag is
    // skipped and the call still succeeds.
    if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
    return Json(nullptr);
  }
  if (command == "set_size") {
    auto width = args.find("width");
    auto height = args.find("height");
    if (width == args.end() || height == args.end() || !width->is_number() || !height->is_number())
      return Error{"invalid args `size` for command `window:set_size`: expected a width and a height"};
    // Fractions are cut off: 800.9 by 600.5 becomes 800 by 600.
    window->set_inner_size(QSize(int(width->get<double>()), int(height->get<double>())));
    return Json(nullptr);
  }
  if (command == "inner_size" || command == "outer_size") {
    // Qt measures in logical pixels; multiplied by the scale, the answer is in device pixels, cut
    // to whole ones: 801 by 600 at 1.25 gives 1001 by 750.
    QSize size = command == "inner_size" ? window->size() : window->frameGeometry().size();
    double scale = window->devicePixelRatioF();
    return Json{{"width", int(size.width() * scale)}, {"height", int(size.height() * scale)}};
  }
  if (command == "scale_factor") return Json(window->devicePixelRatioF());
  if (command == "set_theme") {
    // Frameless windows draw no system title bar whose colours could follow a theme; the
    // choice is kept so that "theme" answers what the page asked for.
    auto theme = args.find("theme");
    if (theme != args.end() && !theme->is_null() && !(theme->is_string() && (*theme == "light" || *theme == "dark")))
      return Error{"invalid args `theme` for command `window:set_theme`: expected \"light\", \"dark\" or null"};
    // A null or missing theme stores an invalid QVariant, which removes the dynamic property, so
    // "theme" falls back to the palette.
    window->setProperty("qorvexTheme", theme == args.end() || theme->is_null() ? QVariant() : QVariant(QString::fromStdString(theme->get<std::string>())));
    return Json(nullptr);
  }
  if (command == "theme") {
    QVariant theme = window->property("qorvexTheme");
    if (theme.isValid()) return Json(theme.toString().toStdString());
    // Without a stored choice the palette's window colour decides: a lightness of 127 is dark, 128
    // is light.
    return Json(QGuiApplication::palette().window().color().lightness() < 128 ? "dark" : "light");
  }
  if (command == "title") return Json(window->windowTitle().toStdString());
  return Error{"Command window:" + command + " not found"};
}

CommandResult FrameworkCommands::event_command(const std::string& command, const Json& args,
                                               PageBridge& caller) {
  // Checked before the command is looked at, so each event command needs a name, and an unknown
  // command without one reports the missing name.
  auto event_name = args.find("event");
  if (event_name == args.end() || !event_name->is_string())
    return Error{"invalid args `event` for command `event:" + command + "`: expected an event name"};
  QString name = QString::fromStdString(event_name->get<std::string>());
  if (command == "listen") {
    caller.listen(name);
    return Json(nullptr);
  }
  if (command == "unlisten") {
    caller.unlisten(name);
    return Json(nullptr);
  }
  // A missing payload is sent as null, so listeners get a value either way.
  Json payload = args.contains("payload") ? args["payload"] : Json(nullptr);
  if (command == "emit") {
    events_.emit_event(name.toStdString(), payload);
    return Json(nullptr);
  }
  if (command == "emit_to") {
    auto target = args.find("target");
    if (target == args.end() || !target->is_string())
      return Error{"invalid args `target` for command `event:emit_to`: expected a window label"};
    events_.emit_event(name.toStdString(), payload, target->get<std::string>());
    return Json(nullptr);
  }
  return Error{"Command event:" + command + " not found"};
}

CommandResult FrameworkCommands::open_url(const Json& args, std::span<const CommandGrant* const> grants) {
  auto url = args.find("url");
  if (url == args.end() || !url->is_string())
    return Error{"invalid args `url` for command `opener:open_url`: expected a string"};
  // Refused before the scopes are consulted: ignoring `with` would open the address in an
  // application the page did not ask for. Null counts as absent.
  if (args.contains("with") && !args["with"].is_null())
    return Error{"Not allowed to open url " + url->get<std::string>() + " with a chosen application"};
  // Must stay ahead of both ways of opening below, since neither checks the address against the
  // grants again.
  auto allowed = check_open_url(permissions_, grants, url->get<std::string>());
  if (!allowed) return allowed.error_value();
  // A system settings address names a page of the desktop's own settings tool; handed to
  // the URL handler it would reach a browser that cannot show it.
  const std::string& text = url->get_ref<const std::string&>();
  if (text.starts_with(kSystemSettingsScheme)) {
    // What follows the prefix is the page name: "ms-settings:notifications" asks for
    // "notifications".
    auto command = system_settings_->command_for(std::string_view(text).substr(kSystemSettingsScheme.size()));
    QStringList arguments;
    // command[0] is the program, so the arguments start at 1; each is passed as a separate string,
    // with no shell to split or expand it.
    for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
    // The empty test comes first, as there is no command[0] for a page without a command. Success
    // means only that the process was started.
    if (command.empty() || !QProcess::startDetached(QString::fromStdString(command[0]), arguments))
      return Error{"Failed to open url " + text + ": this desktop has no settings page for it"};
    return Json(nullptr);
  }
  if (!open_with_desktop_(QUrl(QString::fromStdString(url->get<std::string>()))))
    return Error{"Failed to open url " + url->get<std::string>()};
  return Json(nullptr);
}

CommandResult FrameworkCommands::reveal_item(const Json& args) {
  auto path = args.find("path");
  if (path == args.end() || !path->is_string())
    return Error{"invalid args `path` for command `opener:reveal_item_in_dir`: expected a string"};
  QFileInfo info(QString::fromStdString(path->get<std::string>()));
  // Without this test a missing item could still get its folder opened by the fallback below.
  if (!info.exists()) return Error{"path does not exist: " + path->get<std::string>()};
  // The file manager's D-Bus interface selects the item; without one, its folder is opened.
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
  // Blocks the calling thread for up to 3000 ms. An error or a timeout gives a message of another
  // type, which leads to the fallback.
  QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (answer.type() == QDBusMessage::ReplyMessage) return Json(nullptr);
  // absolutePath() leaves off the last part: for "/data/a/b.txt" the folder "/data/a" is opened.
  if (!open_with_desktop_(QUrl::fromLocalFile(info.absolutePath())))
    return Error{"Failed to reveal " + path->get<std::string>()};
  return Json(nullptr);
}

void FrameworkCommands::open_link(const QUrl& url, const std::string& window_label, const CallOrigin& from) {
  // A followed link is judged as if the page had called the opener with it.
  const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
  auto judged = judge_call(permissions_, "opener:open_url", window_label, window_label, from);
  // A refusal by judge_call() and a failure in open_url() both end up in `opened`, so one log line
  // covers them. A followed link has no answer callback, so the log is where a failure shows.
  auto opened = judged ? open_url(Json{{"url", text}}, judged.value()) : CommandResult(judged.error_value());
  if (!opened) log_record(LogLevel::Warn, "qorvex_lib::shell", "a link was not opened: " + opened.error());
}

}  // namespace qorvex::shell
