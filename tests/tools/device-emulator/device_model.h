// The device's side of the line protocol, without any input or output: a received line
// goes in, the device's answers come out.
#pragma once

#include "emulator_knobs.h"

#include <string>
#include <vector>

namespace qorvex::emulator {

struct Output {
  enum class Kind {
    kLine,    // send `text` and a line end
    kPause,   // wait `pause` before the next output
    kHangUp,  // the device drops off the bus (the port goes away for good)
    kReboot,  // the device restarts: the port goes away and comes back per the knobs
  };
  Kind kind = Kind::kLine;
  std::string text;
  milliseconds pause{0};
};

class DeviceModel {
 public:
  // The answers to one received line (without its line end).
  std::vector<Output> handle(const std::string& line, const Knobs& knobs);

  // After a restart: a completed transfer takes effect unless the device rolls back.
  void restarted(Knobs& knobs);

 private:
  enum class OtaState { kIdle, kReceiving, kComplete };

  std::vector<Output> ota_begin(const std::string& payload, const Knobs& knobs);
  std::vector<Output> ota_chunk(const std::string& rest, const Knobs& knobs);
  std::vector<Output> ota_end(const Knobs& knobs);
  std::string info_line(const Knobs& knobs) const;
  std::vector<Output> info(const Knobs& knobs);
  std::string next_slot(const Knobs& knobs) const;

  OtaState ota_state_ = OtaState::kIdle;
  std::string ota_release_;
  std::string ota_version_;
  std::string ota_sha256_;     // 32 bytes
  std::string ota_signature_;  // base64 as announced
  uint64_t ota_security_version_ = 0;
  uint64_t ota_size_ = 0;
  std::string ota_image_;
  std::size_t chunk_index_ = 0;
  std::string pending_version_;  // takes effect at the next restart
  uint64_t pending_security_version_ = 0;
  int pending_boot_reads_ = 0;      // INFO answers that still report bootState "pending"
  int info_failures_ = 0;           // INFO requests still to be answered with a void line
};

}  // namespace qorvex::emulator
