/*
 * Puts together the self-test's checks and hands them to the runner, which carries them out and
 * writes the report. The checks use the real services of the machine, but build their own folders,
 * key protector and port list instead of going through a CoreServices object. Answers about the
 * web engine, UI automation and notifications come from the caller through DesktopAnswers. The
 * helpers turn a failed lookup into an empty or fallback value, so a broken machine still gets as
 * far as the report.
 */
#include "services/self_test_checks.h"

#include "build_config.h"
#include "core/firmware/signing_key.h"
#include "core/guard/running_browsers.h"
#include "core/http/http_client.h"
#include "core/osinfo/os_info.h"
#include "core/secure/vault_settings.h"
#include "core/selftest/network_checks.h"
#include "core/selftest/protection_checks.h"
#include "core/selftest/storage_check.h"
#include "platform/files.h"
#include "platform/file_system.h"
#include "platform/linux/keyfile_data_protector.h"
#include "platform/linux/serial_listed_file.h"
#include "platform/linux/xdg_app_folders.h"
#include "services/core_services.h"
#include "services/desktop_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>

namespace qorvex {
namespace {

// The request names the program as its cloud calls do, then its version and the kind of
// request.
std::string health_user_agent() { return std::string(build::kProductToken) + " " + build::kVersion + " self-test"; }

std::string health_url() {
  // An empty variable is treated like a missing one, so the build's address is used.
  if (const char* url = std::getenv("QORVEX_TEST_HEALTH_URL"); url && *url) return url;
  return build::kHealthUrl;
}

std::filesystem::path temp_folder() {
  std::error_code ec;
  // The error_code form does not throw when the temporary folder is missing; the storage check
  // then receives an empty path.
  auto folder = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path() : folder;
}

// The roaming data folder's name only; it is not looked at. A folder that cannot be named
// leaves the identifier alone after the separator.
std::string data_root(AppFolders& folders) {
  auto root = folders.roaming_data_dir();
  return root ? root->string() : std::string("/") + build::kIdentifier;
}

std::string executable_path() {
  std::error_code ec;
  // The link points at the program file this process runs, however it was started. An unreadable
  // link gives an empty string.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace

int run_machine_self_test(const std::filesystem::path& report_path, const DesktopAnswers& desktop) {
  XdgAppFolders folders;
  auto local = folders.local_data_dir();
  // Without a local data folder there is no place for the key: the protection fails as
  // the vault's would.
  std::optional<KeyfileDataProtector> protector;
  if (local) protector.emplace(KeyfileDataProtector::key_folder_in(*local), system_file_system());
  auto serial_ports = make_system_serial_enumerator();
  SelfTestClock& clock = SelfTestClock::system();

  // The lambdas capture this function's locals by reference, which is sound because
  // run_self_test() finishes before they go out of scope. The order here is the order of the
  // report.
  const std::vector<SelfTestCheck> checks = {
      {"vault", true,
       [&] {
         // The protector is empty exactly when the local folder lookup failed, so local.error() is
         // valid here.
         if (!protector) return CheckOutcome::failure("SECRET_PROTECT_FAILED: " + local.error());
         return check_vault(*protector, kVaultEntropy);
       }},
      {"identity", true, [] { return check_identity(); }},
      {"firmware-key", true, [] { return check_firmware_key(firmware_signing_key()); }},
      {"storage", true,
       [&] {
         return check_storage({temp_folder(), static_cast<unsigned long>(::getpid()), data_root(folders)},
                              FileSystemHooks::system());
       }},
      {"https", true, [&] { return check_https(shared_http_settings(), health_url(), health_user_agent(), clock); }},
      {"serial", true, [&] { return check_serial(*serial_ports); }},
      {"webview2", true, [&] { return check_webview2(desktop.engine_version()); }},
      {"ui-automation", true,
       [&] {
         // The process table is a temporary that lives until the browser list has been made, so
         // each probe reads the processes afresh.
         return check_ui_automation(desktop.automation_probe, [] { return list_running_browsers(*make_process_table()); });
       }},
      {"notifications", true, [&] { return check_notifications(build::kIdentifier, desktop.notifier_setting()); }},
      {"fonts", false, [] { return check_fonts(system_file_system(), system_font_folders()); }},
  };
  // Both sources are passed as functions, so nothing is gathered until the runner asks for it.
  const ReportSources sources{executable_path, [] { return to_json(collect_os_info(system_file_system())); }};
  return run_self_test(report_path, checks, sources, clock);
}

}  // namespace qorvex
