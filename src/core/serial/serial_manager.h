// The one owner of the device's serial port. Every device exchange, connect, disconnect
// and firmware transfer reaches the port through it.
//
// Two locks: the port lock guards the port record and is held for a whole exchange (a
// request with its reply wait, an OTA preparation or transfer); the evidence lock guards
// only the status text. Lock order: port, then evidence; nothing takes the port lock
// while holding the evidence lock. The OTA-session flag is atomic and read without the
// port lock, so lines refused during a session never wait for it.
#pragma once

#include "core/serial/link_clock.h"
#include "platform/serial_port.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qorvex {

// The link itself; guarded by the port lock.
struct PortState {
  std::string receive_buffer;               // bytes read but not yet taken out as lines
  std::optional<std::string> port_name;     // the path as the caller gave it; set iff open
  std::unique_ptr<SerialPortIo> open_port;  // destroying it closes the port
  uint64_t connection_id = 0;               // +1 per successful open, never lowered
  bool verified = false;                    // a sent line got an expected reply since the open
};

struct SerialStatus {
  bool connected = false;
  std::optional<std::string> path;
  uint64_t connection_id = 0;
  bool ota_active = false;
  std::string evidence;
};

class SerialManager;

// The port record while the port lock is held; releasing it (or destroying it) unlocks.
class HeldPort {
 public:
  PortState& operator*() { return *state_; }
  PortState* operator->() { return state_; }
  SerialManager& manager() { return *manager_; }

 private:
  friend class SerialManager;
  HeldPort(SerialManager& manager, std::mutex& mutex, PortState& state)
      : manager_(&manager), lock_(mutex), state_(&state) {}

  SerialManager* manager_;
  std::unique_lock<std::mutex> lock_;
  PortState* state_;
};

class SerialManager {
 public:
  // `opener` and `clock` must outlive the manager.
  explicit SerialManager(SerialPortOpener& opener, LinkClock& clock = LinkClock::system());
  SerialManager(const SerialManager&) = delete;
  SerialManager& operator=(const SerialManager&) = delete;

  // Waits for the port lock.
  HeldPort lock_port();

  SerialPortOpener& opener() { return opener_; }
  LinkClock& clock() { return clock_; }

  // The status text: "port=<name|none>; connection=<id>; exclusive=<open>; verified=<...>".
  std::string evidence() const;
  // Formats the evidence of `state` (port lock held) and stores it.
  void update_evidence(const PortState& state);
  // Drops the open port, clears the name, the receive buffer and `verified`, keeps the
  // connection id, and rebuilds the evidence. Port lock held; closing a closed record is
  // harmless.
  void close_port(PortState& state);

  // Takes the port lock and closes the port. Never fails; ignores the OTA session.
  void disconnect_port();
  // Closes the port only while the record still carries `connection_id`.
  void disconnect_if_current(uint64_t connection_id);
  // Waits for the port lock, then reads the record and the evidence.
  SerialStatus status_snapshot();

  bool ota_active() const { return ota_session_.load(); }
  // Sets the flag; returns its previous value.
  bool swap_ota_active() { return ota_session_.exchange(true); }
  void end_ota_session() { ota_session_.exchange(false); }

  // The connection id as of the last open, readable without the port lock.
  uint64_t current_connection_id() const { return connection_id_copy_.load(); }
  void note_opened(PortState& state);

 private:
  SerialPortOpener& opener_;
  LinkClock& clock_;
  mutable std::mutex evidence_mutex_;
  std::string evidence_;
  std::mutex port_mutex_;
  PortState port_;
  std::atomic<bool> ota_session_{false};
  std::atomic<uint64_t> connection_id_copy_{0};
};

}  // namespace qorvex
