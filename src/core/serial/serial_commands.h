// The device link's commands: the serial port list and link, the line exchange, the OTA
// session and transfer.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "core/firmware/signing_key.h"

#include <string>

namespace qorvex {

class DataFolders;
class EventSink;
class SerialManager;
class SerialPortEnumerator;

// What the serial commands work on; every member must outlive the dispatcher.
struct SerialCommandState {
  SerialManager& serial;
  SerialPortEnumerator& ports;  // the system's enumerator in the program
  EventSink& events;            // "serial://ota-phase", "serial://ota-progress"
  DataFolders& folders;         // images are only streamed from below the local data folder
  // The firmware signer's Ed25519 public key as standard base64: the build's key unless
  // a test hands in its own. Every image is checked with it again before the transfer
  // sends it.
  std::string firmware_public_key = std::string(firmware_signing_key());
};

// Installs serial_list_ports, serial_status, serial_connect, serial_disconnect,
// serial_request, serial_wait_response, serial_ota_begin_session, serial_ota_end_session,
// serial_ota_begin, serial_ota_transfer, serial_ota_end and serial_ota_abort.
// serial_status and serial_ota_end_session run on the calling thread; the others are
// tasks. serial_status never waits for the port lock. serial_ota_transfer streams only
// images below the firmware folder that firmware_download fills, and only once they prove
// to be what it verified. A serial task that fails by itself answers
// "SERIAL_TASK_FAILED: <what happened>".
void register_serial_commands(Dispatcher& dispatcher, SerialCommandState& state);

}  // namespace qorvex
