// The native side's long-lived state that needs no window: data folders, documents, the
// vault, the shared HTTPS client, the diagnostics log, the files the user picked and the
// device port. The
// program builds it once at start-up; the dispatch test tool builds the same thing.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "base/result.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace qorvex {

class DataFolders;
class DiagnosticsLog;
class EventSink;
class FileGrants;
class HttpClient;
struct HttpClientSettings;
class KvStore;
class SecureStore;
class SerialManager;

class CoreServices {
 public:
  // Fails only when the HTTPS client cannot be set up (no TLS support).
  static Result<std::unique_ptr<CoreServices>> create();
  ~CoreServices();

  DataFolders& folders();
  KvStore& store();
  SecureStore& secure();
  HttpClient& http();
  DiagnosticsLog& log();
  FileGrants& file_grants();
  // The one owner of the device port.
  SerialManager& serial();

  // Replaces the build's firmware signing key (standard base64) that downloads are
  // checked against. Only the test tools call it, before register_commands.
  void trust_firmware_key(std::string base64);

  // Installs every command whose state lives here; `events` must outlive the dispatcher.
  void register_commands(Dispatcher& dispatcher, EventSink& events);

 private:
  CoreServices();
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A stored document's text read from the user's data folders before the services exist,
// creating nothing there; nullopt when there is none, it is longer than `limit` bytes or it
// cannot be read (see kv_peek).
std::optional<std::string> peek_stored_document(const std::string& key, std::size_t limit);

// The settings of the shared HTTPS client, read from the environment now; a client that
// must behave like the shared one (the self-test's) is built from them.
HttpClientSettings shared_http_settings();

// The answer for the commands that need the desktop (windows, tray, notifications) where
// no desktop runs.
CommandEntry needs_desktop_command(std::string_view name);

}  // namespace qorvex
