// The one owner of the device's serial port. Every device exchange, connect, disconnect
// and firmware transfer reaches the port through it.
//
// Two locks: the port lock guards the port record and is held for a whole exchange (a
// request with its reply wait, an OTA preparation or transfer); the evidence lock guards
// the published copy of the link's status (connected, path, connection id, verified and
// the evidence text). Lock order: port, then evidence; nothing takes the port lock while
// holding the evidence lock. The copy is published whenever the record changes, so the
// status answers at once even while a transfer holds the port for minutes. The
// OTA-session flag is atomic and read without the port lock, so lines refused during a
// session never wait for it.
#pragma once

#include "core/serial/link_clock.h"
#include "platform/serial_port.h"

#include <atomic>
#include <chrono>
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

// The port record while the port lock is held; destroying it unlocks. Before it does, it
// publishes the status of a record that changed without `update_evidence`, so the
// published copy can never fall behind the record.
class HeldPort {
 public:
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  PortState& operator*() { return *state_; }
  PortState* operator->() { return state_; }
  SerialManager& manager() { return *manager_; }

 private:
  friend class SerialManager;
  HeldPort(SerialManager& manager, std::timed_mutex& mutex, PortState& state)
      : manager_(&manager), lock_(mutex), state_(&state) {}

  SerialManager* manager_;
  std::unique_lock<std::timed_mutex> lock_;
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
  // Formats the evidence of `state` (port lock held) and publishes it with the status
  // fields of the record.
  void update_evidence(const PortState& state);
  // Drops the open port, clears the name, the receive buffer and `verified`, keeps the
  // connection id, and rebuilds the evidence. Port lock held; closing a closed record is
  // harmless.
  void close_port(PortState& state);

  // Takes the port lock and closes the port. Never fails; ignores the OTA session.
  void disconnect_port();
  // The same, but waits at most `wait` for the port lock: true when the port is closed
  // now, false when an exchange still held the lock (the port is then left as it is).
  // For the quit flow, which must not hang behind a 90-second OTA preparation.
  bool try_disconnect_port(std::chrono::milliseconds wait);
  // Closes the port only while the record still carries `connection_id`.
  void disconnect_if_current(uint64_t connection_id);
  // The published status and the OTA-session flag. Never waits for the port lock, so it
  // may run on the main thread while an exchange holds the port.
  SerialStatus status_snapshot() const;

  // The process is ending: a transfer waiting for the device's acknowledgements gives up
  // within a few milliseconds instead of holding the port, and the worker running it, for
  // seconds. Never undone.
  void stop_transfers() { stopping_.store(true); }
  bool transfers_stopped() const { return stopping_.load(); }

  bool ota_active() const { return ota_session_.load(); }
  // Sets the flag; returns its previous value.
  bool swap_ota_active() { return ota_session_.exchange(true); }
  void end_ota_session() { ota_session_.exchange(false); }

  // The connection id as of the last open, readable without the port lock.
  uint64_t current_connection_id() const { return connection_id_copy_.load(); }
  void note_opened(PortState& state);

 private:
  friend class HeldPort;

  // What the status shows of the record, guarded by the evidence lock.
  struct PublishedStatus {
    bool connected = false;
    std::optional<std::string> path;
    uint64_t connection_id = 0;
    bool verified = false;
    std::string evidence;
  };

  // Publishes the record's status when it differs from the published one. Port lock held.
  void publish_if_changed(const PortState& state);

  SerialPortOpener& opener_;
  LinkClock& clock_;
  mutable std::mutex evidence_mutex_;
  PublishedStatus published_;
  std::timed_mutex port_mutex_;
  PortState port_;
  std::atomic<bool> ota_session_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> connection_id_copy_{0};
};

}  // namespace qorvex
