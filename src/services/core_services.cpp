/*
 * Builds and owns the state behind the commands that need no window, and connects it to the
 * dispatcher. create() constructs Parts, sets up the HTTPS client and then cleans up the existing
 * data folders; register_commands() later passes the command groups the members they work on. The
 * accessors hand out references that stay valid while the CoreServices object lives. The free
 * functions need no such object, so they also serve code that runs before or without it.
 */
#include "services/core_services.h"

#include "core/crypto/crypto_commands.h"
#include "core/diag/diag_commands.h"
#include "core/diag/diagnostics_log.h"
#include "core/files/file_commands.h"
#include "core/files/file_grants.h"
#include "core/firmware/firmware_commands.h"
#include "core/firmware/firmware_folders.h"
#include "core/http/http_client.h"
#include "core/http/http_commands.h"
#include "core/identity/identity_commands.h"
#include "core/osinfo/osinfo_commands.h"
#include "core/secure/secure_commands.h"
#include "core/secure/secure_store.h"
#include "core/serial/serial_commands.h"
#include "core/serial/serial_manager.h"
#include "core/store/kv_store.h"
#include "core/store/store_commands.h"
#include "core/folders/data_folders.h"
#include "platform/linux/serial_listed_file.h"
#include "platform/linux/serial_tty.h"
#include "platform/linux/keyfile_data_protector.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/xdg_app_folders.h"
#include "base/error_codes.h"

#include <cstdlib>

namespace qorvex {
namespace {

// The vault's key sits in the local data folder, so a copied vault does not open
// elsewhere; nothing is created before the first vault call.
std::filesystem::path vault_key_folder(AppFolders& folders) {
  // When the local data folder cannot be determined this yields an empty path instead of an error,
  // because it runs while Parts is being constructed and has no way to report one there.
  auto local = folders.local_data_dir();
  return local ? KeyfileDataProtector::key_folder_in(*local) : std::filesystem::path();
}

}  // namespace

// QORVEX_CA_FILE replaces the system's roots with a test certificate authority: it exists
// for the program's own tests (see the README).
HttpClientSettings shared_http_settings() {
  HttpClientSettings settings = HttpClientSettings::from_environment();
  // A variable that is set but empty counts as not set.
  if (const char* ca = std::getenv("QORVEX_CA_FILE"); ca && *ca) settings.ca_file = std::filesystem::path(ca);
  return settings;
}

// The order of the members matters: they are constructed from top to bottom, and later ones take
// references to earlier ones (folders needs os_folders and files, secure needs folders and
// protector). Destruction runs the other way, so the command states at the end go before the
// services they were given.
struct CoreServices::Parts {
  PosixFileSystem files;
  XdgAppFolders os_folders;
  DataFolders folders{os_folders, files};
  KvStore store{folders};
  KeyfileDataProtector protector{vault_key_folder(os_folders), files};
  SecureStore secure{folders, protector};
  std::unique_ptr<HttpClient> http;
  // A reference to the log of the whole process, which is not owned here and outlives this object.
  DiagnosticsLog& log = process_diagnostics_log();
  FileGrants file_grants;
  TtySerialPortOpener serial_opener;
  SerialManager serial{serial_opener};
  // Reads QORVEX_TEST_SERIAL_PORTS once: a test lists its emulated device this way.
  std::unique_ptr<SerialPortEnumerator> serial_ports = make_system_serial_enumerator();
  std::string firmware_key{firmware_signing_key()};
  std::unique_ptr<SerialCommandState> serial_commands;
  std::unique_ptr<FirmwareCommandState> firmware_commands;
};

CoreServices::CoreServices() : parts_(std::make_unique<Parts>()) {}
CoreServices::~CoreServices() = default;

Result<std::unique_ptr<CoreServices>> CoreServices::create() {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<CoreServices> services(new CoreServices());
  auto http = HttpClient::create(shared_http_settings());
  // A failure drops the half-built object, so http() can dereference the pointer unchecked in an
  // object that create() has returned.
  if (!http) return http.error_value();
  services->parts_->http = std::move(http).value();
  services->parts_->folders.narrow_existing_folders();
  // Before any command runs: a download or image write killed half-way left these behind.
  if (auto local = services->parts_->os_folders.local_data_dir(); local.ok())
    remove_abandoned_firmware_files(services->parts_->files, *local);
  return services;
}

DataFolders& CoreServices::folders() { return parts_->folders; }
KvStore& CoreServices::store() { return parts_->store; }
SecureStore& CoreServices::secure() { return parts_->secure; }
HttpClient& CoreServices::http() { return *parts_->http; }
DiagnosticsLog& CoreServices::log() { return parts_->log; }
FileGrants& CoreServices::file_grants() { return parts_->file_grants; }
SerialManager& CoreServices::serial() { return parts_->serial; }

// Has to come before register_commands(), which hands the key to the serial and firmware command
// states as it builds them.
void CoreServices::trust_firmware_key(std::string base64) { parts_->firmware_key = std::move(base64); }

void CoreServices::register_commands(Dispatcher& dispatcher, EventSink& events) {
  Parts& p = *parts_;
  register_store_commands(dispatcher, p.store);
  register_secure_commands(dispatcher, p.secure);
  register_diag_commands(dispatcher, p.folders, p.log);
  register_osinfo_commands(dispatcher, p.files);
  register_file_commands(dispatcher, p.file_grants, p.files);
  register_crypto_commands(dispatcher);
  register_identity_commands(dispatcher, p.secure);
  register_http_commands(dispatcher, *p.http);
  // Parts owns the two command states and the dispatcher is only given references to them, so this
  // object must outlive the use of the commands. A second call would replace, and so destroy, the
  // states registered by the first.
  p.serial_commands = std::make_unique<SerialCommandState>(
      SerialCommandState{p.serial, *p.serial_ports, events, p.folders, p.firmware_key});
  register_serial_commands(dispatcher, *p.serial_commands);
  p.firmware_commands = std::make_unique<FirmwareCommandState>(
      FirmwareCommandState{events, p.folders, p.http.get(), p.firmware_key});
  register_firmware_commands(dispatcher, *p.firmware_commands);
}

// Builds its own short-lived file system and folders, so it shares nothing with a CoreServices
// object that is created later.
std::optional<std::string> peek_stored_document(const std::string& key, std::size_t limit) {
  PosixFileSystem files;
  XdgAppFolders folders;
  return kv_peek(files, folders, key, limit);
}

CommandEntry needs_desktop_command(std::string_view name) {
  CommandEntry entry;
  entry.name = std::string(name);
  entry.run_on = RunOn::Main;
  // The body keeps its own copy of the name, since the view passed in may be gone when the command
  // is called. For "tray_show" the error reads "tray_show needs the desktop program".
  entry.body = [n = std::string(name)](const ArgReader&, const CallContext&) -> CommandResult {
    return make_error(error_code::kNotAvailable, n + " needs the desktop program");
  };
  return entry;
}

}  // namespace qorvex
