/*
 * Answers page commands that need the desktop rather than a window. Names arrive split into module
 * and command, and run() picks the method by them and returns a result at once, while file dialogs
 * go through open_dialog() and are answered through a callback. Clipboard images are kept here
 * under a numeric id: the page reads one, asks for its size or pixels by that id, then closes it
 * to free the memory. Shortcut presses come back as events addressed to the window that registered
 * them.
 */
#include "shell/desktop_commands.h"

#include "base/base64.h"
#include "base/error_codes.h"
#include "core/dispatch/event_sink.h"
#include "platform/autostart.h"
#include "platform/global_shortcuts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

namespace qorvex::shell {
namespace {

// Missing and non-string values both come back empty, so callers treat the two alike.
std::string text_of(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// An unknown command of the image, autostart or global_shortcut module ends in an error here,
// while nullopt tells the caller that no handler matched and the reply is its to make.
std::optional<CommandResult> DesktopCommands::run(const std::string& module, const std::string& command,
                                                  const Json& args, const std::string& caller_label) {
  if (module == "path" && command == "resolve_directory") return resolve_directory(args);
  if (module == "image") return image(command, args);
  // Closing an id that is unknown or already closed still succeeds, so a page may close twice.
  if (module == "resources" && command == "close") {
    if (auto rid = args.find("rid"); rid != args.end() && rid->is_number_unsigned())
      images_.erase(rid->get<std::uint32_t>());
    return Json(nullptr);
  }
  if (module == "clipboard" && command == "read_image") return read_clipboard_image();
  if (module == "autostart") return autostart(command);
  if (module == "global_shortcut") return global_shortcut(command, args, caller_label);
  return std::nullopt;
}

bool DesktopCommands::open_dialog(const std::string& module, const std::string& command, const Json& args,
                                  QWidget* parent, FileDialogs::Answer answer) {
  // False leaves `answer` uncalled, so the caller still has to answer the command.
  if (module != "dialog" || (command != "save" && command != "open")) return false;
  dialogs_.show(command, args, parent, std::move(answer));
  return true;
}

CommandResult DesktopCommands::resolve_directory(const Json& args) {
  static const std::map<std::string, QStandardPaths::StandardLocation> kFolders = {
      {"Home", QStandardPaths::HomeLocation},          {"Desktop", QStandardPaths::DesktopLocation},
      {"Document", QStandardPaths::DocumentsLocation}, {"Download", QStandardPaths::DownloadLocation},
      {"Picture", QStandardPaths::PicturesLocation},   {"Audio", QStandardPaths::MusicLocation},
      {"Video", QStandardPaths::MoviesLocation},       {"Temp", QStandardPaths::TempLocation},
  };
  std::string name = text_of(args, "directory");
  // This folder comes from set_app_data_dir(), not from Qt, so it is handled before the map is
  // searched.
  if (name == "AppData") {
    if (app_data_dir_.empty()) return Error{"the folder \"AppData\" is not known on this system"};
    return Json(app_data_dir_.string());
  }
  auto it = kFolders.find(name);
  if (it == kFolders.end()) return Error{"unknown folder \"" + name + "\""};
  QString path = QStandardPaths::writableLocation(it->second);
  if (path.isEmpty()) return Error{"the folder \"" + name + "\" is not known on this system"};
  return Json(path.toStdString());
}

CommandResult DesktopCommands::read_clipboard_image() {
  QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return Error{"The clipboard contents were unavailable or not an image"};
  std::uint32_t rid = next_rid_++;
  // The "rgba" command relies on this one format, four bytes a pixel, when it copies rows. The
  // image stays in memory until "resources:close" names its id.
  images_[rid] = image.convertToFormat(QImage::Format_RGBA8888);
  return Json{{"rid", rid}};
}

CommandResult DesktopCommands::image(const std::string& command, const Json& args) {
  auto rid = args.find("rid");
  if (rid == args.end() || !rid->is_number_unsigned()) return Error{"invalid args `rid` for command `image:" + command + "`"};
  auto it = images_.find(rid->get<std::uint32_t>());
  if (it == images_.end()) return Error{"image resource not found"};
  const QImage& image = it->second;
  if (command == "size") return Json{{"width", image.width()}, {"height", image.height()}};
  if (command == "rgba") {
    std::string bytes;
    bytes.reserve(std::size_t(image.width()) * image.height() * 4);
    // Only width * 4 bytes of each row are copied, so stride padding cannot get into the result: a
    // 3 by 2 image gives 2 rows of 12 bytes, 24 in all, before base64.
    for (int y = 0; y < image.height(); ++y)
      bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), std::size_t(image.width()) * 4);
    return Json(base64_encode(bytes));
  }
  return Error{"Command image:" + command + " not found"};
}

CommandResult DesktopCommands::autostart(const std::string& command) {
  if (!logon_) return Error{"launch at log-on is not available"};
  if (command == "is_enabled") {
    // The query itself can fail, and that is reported as an error rather than as "not enabled".
    auto enabled = logon_->is_enabled();
    if (!enabled) return enabled.error_value();
    return Json(*enabled);
  }
  if (command == "enable" || command == "disable") {
    auto done = command == "enable" ? logon_->enable() : logon_->disable();
    if (!done) return done.error_value();
    return Json(nullptr);
  }
  return Error{"Command autostart:" + command + " not found"};
}

}  // namespace qorvex::shell

namespace qorvex::shell {

CommandResult DesktopCommands::global_shortcut(const std::string& command, const Json& args,
                                               const std::string& caller_label) {
  if (!shortcuts_) return make_error(error_code::kShortcutUnavailable, "global shortcuts need an X11 display");
  // Needs no shortcut name, so it is handled before the check that demands one.
  if (command == "unregister_all") {
    shortcuts_->unregister_all();
    return Json(nullptr);
  }
  std::string shortcut = text_of(args, "shortcut");
  if (shortcut.empty()) return Error{"invalid args `shortcut` for command `global_shortcut:" + command + "`"};
  if (command == "is_registered") return Json(shortcuts_->is_registered(shortcut));
  if (command == "unregister") {
    auto done = shortcuts_->unregister_shortcut(shortcut);
    if (!done) return done.error_value();
    return Json(nullptr);
  }
  if (command == "register") {
    // The callback outlives this call, so it holds its own copies of the shortcut and the label,
    // and a pointer to the sink, which must live as long as the registration.
    EventSink* events = &events_;
    auto done = shortcuts_->register_shortcut(shortcut, [events, shortcut, caller_label] {
      events->emit_event("shortcut://pressed", Json{{"shortcut", shortcut}, {"state", "Pressed"}}, caller_label);
    });
    if (!done) return done.error_value();
    return Json(nullptr);
  }
  return Error{"Command global_shortcut:" + command + " not found"};
}

}  // namespace qorvex::shell
