/*
 * Keeps the port record and a separately locked copy of its status in step, so that readers of the
 * status need not wait for an exchange. Changes are made under the port lock and published either
 * directly or, at the latest, when the HeldPort is destroyed.
 */
#include "core/serial/serial_manager.h"

namespace qorvex {
namespace {

bool is_open(const PortState& state) { return state.open_port != nullptr; }

// A fresh record gives "port=none; connection=0; exclusive=false; verified=false".
std::string format_evidence(const PortState& state) {
  const bool open = is_open(state);
  std::string text = "port=";
  text += state.port_name.value_or("none");
  text += "; connection=" + std::to_string(state.connection_id);
  text += open ? "; exclusive=true" : "; exclusive=false";
  text += open && state.verified ? "; verified=true" : "; verified=false";
  return text;
}

}  // namespace

// The body runs before the members are destroyed, so the port lock is still held while publishing.
HeldPort::~HeldPort() {
  if (lock_.owns_lock()) manager_->publish_if_changed(*state_);
}

SerialManager::SerialManager(SerialPortOpener& opener, LinkClock& clock) : opener_(opener), clock_(clock) {
  published_.evidence = format_evidence(PortState{});
}

HeldPort SerialManager::lock_port() { return HeldPort(*this, port_mutex_, port_); }

std::string SerialManager::evidence() const {
  std::lock_guard lock(evidence_mutex_);
  return published_.evidence;
}

void SerialManager::update_evidence(const PortState& state) {
  // Formatted before the lock, so the evidence lock is held only for the swap.
  PublishedStatus status;
  status.connected = is_open(state);
  status.path = state.port_name;
  status.connection_id = state.connection_id;
  status.verified = status.connected && state.verified;
  status.evidence = format_evidence(state);
  std::lock_guard lock(evidence_mutex_);
  // After the swap `status` holds the old strings; it was declared before the lock, so they are
  // freed after the unlock.
  std::swap(published_, status);
}

void SerialManager::publish_if_changed(const PortState& state) {
  {
    // The inner scope must end before update_evidence, which locks the same non-recursive mutex.
    std::lock_guard lock(evidence_mutex_);
    const bool verified = is_open(state) && state.verified;
    if (published_.connected == is_open(state) && published_.path == state.port_name &&
        published_.connection_id == state.connection_id && published_.verified == verified)
      return;
  }
  update_evidence(state);
}

void SerialManager::close_port(PortState& state) {
  state.open_port.reset();
  state.port_name.reset();
  state.receive_buffer.clear();
  state.verified = false;
  update_evidence(state);
}

void SerialManager::note_opened(PortState& state) {
  // Needs the port lock; the atomic copy serves readers that do not hold it.
  state.connection_id += 1;
  connection_id_copy_.store(state.connection_id);
}

void SerialManager::disconnect_port() {
  auto held = lock_port();
  close_port(*held);
}

bool SerialManager::try_disconnect_port(std::chrono::milliseconds wait) {
  // Locks directly because lock_port would wait without limit. No HeldPort publishes here, but
  // close_port does so itself.
  std::unique_lock lock(port_mutex_, std::defer_lock);
  if (!lock.try_lock_for(wait)) return false;
  close_port(port_);
  return true;
}

void SerialManager::disconnect_if_current(uint64_t connection_id) {
  auto held = lock_port();
  // If a late cleanup for connection 4 finds the record at 5, it leaves the newer connection open.
  if (held->connection_id == connection_id) close_port(*held);
}

SerialStatus SerialManager::status_snapshot() const {
  SerialStatus status;
  {
    std::lock_guard lock(evidence_mutex_);
    status.connected = published_.connected;
    status.path = published_.path;
    status.connection_id = published_.connection_id;
    status.evidence = published_.evidence;
  }
  // Read after the evidence lock is released, so the flag may be slightly newer than the other
  // fields.
  status.ota_active = ota_active();
  return status;
}

}  // namespace qorvex
