#include "core/serial/serial_manager.h"

namespace qorvex {
namespace {

std::string format_evidence(const PortState& state) {
  const bool open = state.open_port != nullptr;
  std::string text = "port=";
  text += state.port_name.value_or("none");
  text += "; connection=" + std::to_string(state.connection_id);
  text += open ? "; exclusive=true" : "; exclusive=false";
  text += open && state.verified ? "; verified=true" : "; verified=false";
  return text;
}

}  // namespace

SerialManager::SerialManager(SerialPortOpener& opener, LinkClock& clock)
    : opener_(opener), clock_(clock), evidence_(format_evidence(PortState{})) {}

HeldPort SerialManager::lock_port() { return HeldPort(*this, port_mutex_, port_); }

std::string SerialManager::evidence() const {
  std::lock_guard lock(evidence_mutex_);
  return evidence_;
}

void SerialManager::update_evidence(const PortState& state) {
  // Formatted before the lock, so the evidence lock is held only for the swap.
  std::string text = format_evidence(state);
  std::lock_guard lock(evidence_mutex_);
  evidence_.swap(text);
}

void SerialManager::close_port(PortState& state) {
  state.open_port.reset();
  state.port_name.reset();
  state.receive_buffer.clear();
  state.verified = false;
  update_evidence(state);
}

void SerialManager::note_opened(PortState& state) {
  state.connection_id += 1;
  connection_id_copy_.store(state.connection_id);
}

void SerialManager::disconnect_port() {
  auto held = lock_port();
  close_port(*held);
}

void SerialManager::disconnect_if_current(uint64_t connection_id) {
  auto held = lock_port();
  if (held->connection_id == connection_id) close_port(*held);
}

SerialStatus SerialManager::status_snapshot() {
  auto held = lock_port();
  SerialStatus status;
  status.connected = held->open_port != nullptr;
  status.path = held->port_name;
  status.connection_id = held->connection_id;
  status.ota_active = ota_active();
  status.evidence = evidence();
  return status;
}

}  // namespace qorvex
