/*
 * Starts the program at logon by keeping a desktop entry in an autostart folder. The file is the
 * only record of the setting: enabling writes it from the constructor's values, disabling removes
 * it, and the query reads it back, so a change made outside the program is noticed. Failures of
 * the file helpers come back as kAutostartFailed.
 */
#include "platform/autostart.h"

#include "platform/files.h"
#include "base/error_codes.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qorvex {

LaunchAtLogon::LaunchAtLogon(std::filesystem::path autostart_dir, std::string identifier,
                             std::string product_name, std::filesystem::path program,
                             std::vector<std::string> args)
    : dir_(std::move(autostart_dir)),
      identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      program_(std::move(program)),
      args_(std::move(args)) {}

Result<std::filesystem::path> LaunchAtLogon::default_dir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative value falls through to HOME. Testing the first character covers
  // the empty string too, since that character is then the terminator.
  if (config && config[0] == '/') return std::filesystem::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return make_error(error_code::kPathUnavailable, "no home folder");
  return std::filesystem::path(home) / ".config" / "autostart";
}

std::filesystem::path LaunchAtLogon::entry_path() const { return dir_ / (identifier_ + ".desktop"); }

std::string quote_exec_argument(const std::string& arg) {
  // An empty argument has to be quoted, or it would vanish from the command line.
  bool plain = !arg.empty();
  for (char c : arg) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.' || c == '+' ||
          c == ',' || c == ':' || c == '='))
      plain = false;
  }
  if (plain) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  // A literal percent sign is written twice in the Exec key (field codes use it).
  std::string escaped;
  // A percent sign is not in the plain set above, so it cannot leave by the early return without
  // being doubled: a b% becomes "a b%%", quotes included.
  for (char c : out) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

std::string LaunchAtLogon::entry_text() const {
  std::string exec = quote_exec_argument(program_.string());
  for (const auto& arg : args_) exec += " " + quote_exec_argument(arg);
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << product_name_ << "\n"
      << "Exec=" << exec << "\n"
      << "X-GNOME-Autostart-enabled=true\n"
      << "NoDisplay=false\n"
      << "Terminal=false\n";
  return out.str();
}

Result<bool> LaunchAtLogon::is_enabled() const {
  std::error_code ec;
  // A missing file leaves ec clear, so it is answered with false and not with an error.
  bool exists = std::filesystem::exists(entry_path(), ec);
  if (ec) return make_error(error_code::kAutostartFailed, os_error_text(ec));
  if (!exists) return false;
  std::ifstream in(entry_path());
  std::string line;
  while (std::getline(in, line)) {
    // An entry can be switched off without being deleted, so one such line anywhere in the file
    // outweighs the file's existence.
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Status LaunchAtLogon::enable() const {
  auto written = atomic_write(entry_path(), entry_text());
  if (!written) return make_error(error_code::kAutostartFailed, written.error());
  return ok_status();
}

Status LaunchAtLogon::disable() const {
  auto removed = remove_file_with_retry(entry_path());
  if (!removed) return make_error(error_code::kAutostartFailed, removed.error());
  return ok_status();
}

}  // namespace qorvex
