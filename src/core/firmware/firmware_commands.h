// firmware_download: fetches a release's image over HTTPS, checks it and stores it below
// the firmware folder, where serial_ota_transfer takes it from. A task.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "core/firmware/signing_key.h"

#include <string>

namespace qorvex {

class DataFolders;
class EventSink;
class HttpClient;

// What the firmware commands work on; every member must outlive the dispatcher.
struct FirmwareCommandState {
  EventSink& events;     // "firmware://..."
  DataFolders& folders;  // images are stored below the local data folder
  HttpClient* http;      // absent when TLS could not be set up: downloads then fail
  // The firmware signer's Ed25519 public key as standard base64: the build's key unless
  // a test hands in its own.
  std::string public_key = std::string(firmware_signing_key());
};

void register_firmware_commands(Dispatcher& dispatcher, FirmwareCommandState& state);

}  // namespace qorvex
