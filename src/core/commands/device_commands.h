// The device link's commands: the serial port list and link, the line exchange, the OTA
// session and transfer, and the firmware download.
#pragma once

#include "core/commands/dispatcher.h"
#include "core/firmware/signing_key.h"

#include <string>

namespace qorvex {

class DataFolders;
class EventSink;
class HttpClient;
class SerialManager;
class SerialPortEnumerator;

// What the device commands work on; every member must outlive the dispatcher.
struct DeviceState {
  SerialManager& serial;
  SerialPortEnumerator& ports;  // make_system_serial_enumerator() in the program
  EventSink& events;            // "serial://ota-phase", "serial://ota-progress", "firmware://..."
  DataFolders& folders;         // images are stored, and only streamed, below the local data folder
  HttpClient* http;             // absent when TLS could not be set up: downloads then fail
  // The firmware signer's Ed25519 public key as standard base64: the build's key unless
  // a test hands in its own. Downloads are checked with it, and so is every image again
  // before the transfer sends it.
  std::string firmware_public_key = std::string(firmware_signing_key());
};

// Installs serial_list_ports, serial_status, serial_connect, serial_disconnect,
// serial_request, serial_wait_response, serial_ota_begin_session, serial_ota_end_session,
// serial_ota_begin, serial_ota_transfer, serial_ota_end, serial_ota_abort and
// firmware_download. serial_status and serial_ota_end_session run on the calling thread;
// the others are tasks. serial_status never waits for the port lock. serial_ota_transfer
// streams only images below the firmware folder that firmware_download fills, and only
// once they prove to be what it verified. A serial task that fails by itself answers
// "SERIAL_TASK_FAILED: <what happened>".
void register_device_commands(Dispatcher& dispatcher, DeviceState& state);

}  // namespace qorvex
