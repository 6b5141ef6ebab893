/*
 * Turns one received line into a list of outputs, and leaves the sending, waiting, hanging up and
 * rebooting to its caller. handle() picks the answer by the line's text; a firmware upload goes
 * through ota_begin(), ota_chunk() and ota_end(), which share ota_state_ and ota_image_. A
 * verified image is only noted as pending: the caller must carry out the reboot output and then
 * call restarted(), which writes the new version, slot and build into the knobs. Other knobs
 * select wrong, missing or late answers for tests of the program's error handling.
 */
#include "device_model.h"

#include "core/crypto/digest.h"
#include "core/firmware/signing_key.h"
#include "base/base64.h"
#include "base/result.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>

namespace qorvex::emulator {
namespace {

constexpr char kDeviceSecret[] = "qorvex-emulator-device-secret";

Output line(std::string text) { return Output{Output::Kind::kLine, std::move(text), {}}; }
Output pause(milliseconds ms) { return Output{Output::Kind::kPause, {}, ms}; }

// The device's proof: HMAC-SHA256 of the message under its secret, as lower-case hex.
std::string proof(const std::string& message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The key length leaves out the literal's closing zero byte, which would otherwise change the
  // result. SHA-256 sets len to 32, so the proof is 64 hex characters long.
  HMAC(EVP_sha256(), kDeviceSecret, sizeof kDeviceSecret - 1, reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), mac, &len);
  return lower_hex(mac, len);
}

// The raw 32 bytes of the SHA-256 of `bytes`, as the begin payload carries them.
std::string digest_bytes(const std::string& bytes) {
  const Sha256 digest = sha256(bytes);
  return std::string(digest.begin(), digest.end());
}

// base64url without padding, as notes travel.
std::optional<std::string> base64url_decode(std::string text) {
  // The two URL letters are mapped back and the padding restored before the strict decoder runs:
  // "-_8" becomes "+/8=", which decodes to the two bytes FB FF.
  for (char& c : text) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (text.size() % 4 != 0) text += '=';
  auto bytes = base64_decode_strict(text);
  if (!bytes) return std::nullopt;
  return *bytes;
}

// Accepts a text only if it is digits from end to end: "12x", "-1", an empty text and a value
// beyond 64 bits give nullopt, while leading zeros pass, so "007" is 7.
std::optional<uint64_t> decimal(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The detail is optional: "STATE" alone gives "QORVEX:OTA_ERROR:STATE", and "BEGIN" with "sha256"
// gives "QORVEX:OTA_ERROR:BEGIN:sha256".
std::string ota_error(const std::string& code, const std::string& detail = {}) {
  return "QORVEX:OTA_ERROR:" + code + (detail.empty() ? "" : ":" + detail);
}

}  // namespace

std::string DeviceModel::next_slot(const Knobs& knobs) const {
  return knobs.active_slot == "ota_0" ? "ota_1" : "ota_0";
}

std::string DeviceModel::info_line(const Knobs& knobs) const {
  // A complete image that still waits for OTA_END is reported as "receiving" too.
  std::string ota_state = ota_state_ == OtaState::kIdle ? "idle" : "receiving";
  if (knobs.ota_state_upper) {
    // This shift of letters works because both state words consist of lower-case letters only.
    for (char& c : ota_state) c = static_cast<char>(c - 'a' + 'A');
  }
  const char* boot_state = pending_boot_reads_ > 0 ? "pending" : "valid";
  return "QORVEX:INFO:fw=" + knobs.firmware_version + ";hw=" + knobs.hardware +
         ";proto=" + std::to_string(knobs.protocol_version) + ";build=" + knobs.build +
         ";buildNumber=" + std::to_string(knobs.build_number) + ";chip=esp32s3;app=qorvex-focus;id=" +
         knobs.device_id + ";slot=" + knobs.active_slot + ";nextSlot=" + next_slot(knobs) +
         ";otaSpace=" + std::to_string(knobs.ota_space) + ";securityVersion=" + std::to_string(knobs.security_version) +
         ";bootState=" + boot_state + ";otaState=" + ota_state + ";otaWindow=1024;caps=" + knobs.capabilities;
}

std::vector<Output> DeviceModel::info(const Knobs& knobs) {
  // A failed answer uses up one failure but no pending boot read, so the pending state is still
  // there for the first good answer.
  if (info_failures_ > 0) {
    --info_failures_;
    return {line("QORVEX:INFO:fw=;hw=")};
  }
  // The text is built before the counter drops: with pending_boot_reads_ at 2, two answers say
  // "pending" and the third says "valid".
  std::string text = info_line(knobs);
  if (pending_boot_reads_ > 0) --pending_boot_reads_;
  return {line(std::move(text))};
}

std::vector<Output> DeviceModel::handle(const std::string& text, const Knobs& knobs) {
  auto has = [&](const char* prefix) { return text.starts_with(prefix); };
  // Cuts by length alone, so it may be used only after has() has confirmed the same prefix.
  auto rest_after = [&](const char* prefix) { return text.substr(std::string_view(prefix).size()); };

  if (text == "QORVEX:PING") return {line("QORVEX:PONG:" + knobs.firmware_version)};
  if (text == "QORVEX:INFO?") return info(knobs);
  if (text == "QORVEX:PREPARE_UPDATE") return {line("QORVEX:UPDATE_READY")};
  if (text == "QORVEX:REBOOT") {
    if (knobs.capabilities.find("reboot") == std::string::npos) return {line("QORVEX:REBOOT_ERR:unsupported")};
    // Outputs are carried out in order, so the program gets its answer before the port goes away.
    return {line("QORVEX:REBOOT_OK"), Output{Output::Kind::kReboot, {}, {}}};
  }
  if (has("QORVEX:PAIR_PROOF:")) return {line("QORVEX:PAIR_PROOF:" + proof(rest_after("QORVEX:PAIR_PROOF:")))};
  if (has("QORVEX:CLOUD_PROOF:")) {
    // The cloud proof covers the decoded bytes, whereas the pairing proof above covers the text as
    // it was sent.
    auto payload = base64_decode_strict(rest_after("QORVEX:CLOUD_PROOF:"));
    if (!payload) return {line("QORVEX:CLOUD_PROOF_ERR:bad_payload")};
    return {line("QORVEX:CLOUD_PROOF:" + proof(*payload))};
  }
  if (has("QORVEX:SLEEP_SCHEDULE:")) return {line("QORVEX:SLEEP_OK:" + rest_after("QORVEX:SLEEP_SCHEDULE:"))};

  struct Habit {
    const char* line;
    const char* echo;
  };
  for (Habit h : {Habit{"QORVEX:DRINK_WATER", "command: drink water habit"},
                  Habit{"QORVEX:READ_BOOKS", "command: read books habit"},
                  Habit{"QORVEX:WALKING", "command: walking habit"}}) {
    if (text == h.line) return {line(knobs.animation_queue_full ? "animation queue full" : h.echo)};
  }

  if (has("QORVEX:NOTE_SHOW:") || has("QORVEX:NOTE_STORE:")) {
    if (knobs.focus_active) return {line("QORVEX:NOTE_ERR:focus_active")};
    // The search from 7 skips the colon of "QORVEX:" and finds the one after the verb, so one line
    // serves both verbs: for NOTE_SHOW it is at 16 and the payload starts at 17.
    std::string payload = text.substr(text.find(':', 7) + 1);
    auto json_text = base64url_decode(payload);
    if (!json_text) return {line("QORVEX:NOTE_ERR:bad_payload")};
    // With exceptions switched off, bad JSON comes back as a discarded value. The type of "id" is
    // checked before get(), which would throw on anything but a string.
    auto note = Json::parse(*json_text, nullptr, false);
    if (note.is_discarded() || !note.is_object() || !note.contains("id") || !note["id"].is_string())
      return {line("QORVEX:NOTE_ERR:bad_payload")};
    return {line("QORVEX:NOTE_OK:" + note["id"].get<std::string>())};
  }
  if (text == "QORVEX:NOTES_RESET") return {line("QORVEX:NOTES_OK:0")};
  if (text == "QORVEX:NOTE_CLEAR") return {line("QORVEX:NOTE_OK:")};

  if (has("QORVEX:MOMENT_SHOW:3:") || has("QORVEX:MOMENT_STATUS:") || has("QORVEX:MOMENT_CANCEL:")) {
    // Without the capability the line is treated like an unknown one: no answer at all, not an
    // error.
    if (knobs.capabilities.find("moments3") == std::string::npos) return {};
    std::string rest = has("QORVEX:MOMENT_SHOW:3:") ? rest_after("QORVEX:MOMENT_SHOW:3:")
                       : has("QORVEX:MOMENT_STATUS:") ? rest_after("QORVEX:MOMENT_STATUS:")
                                                       : rest_after("QORVEX:MOMENT_CANCEL:");
    std::string token = rest.substr(0, rest.find(':'));
    // Moments are not remembered. The state follows from the verb alone, so a status query for a
    // token that was never shown also says RENDERED.
    const char* state = has("QORVEX:MOMENT_SHOW:3:") ? "ACCEPTED" : has("QORVEX:MOMENT_STATUS:") ? "RENDERED" : "DISMISSED";
    return {line("QORVEX:MOMENT:" + token + ":" + state)};
  }

  if (has("QORVEX:OTA_BEGIN:")) return ota_begin(rest_after("QORVEX:OTA_BEGIN:"), knobs);
  if (has("QORVEX:OTA_CHUNK:")) return ota_chunk(rest_after("QORVEX:OTA_CHUNK:"), knobs);
  if (text == "QORVEX:OTA_END") return ota_end(knobs);
  if (text == "QORVEX:OTA_ABORT") {
    ota_state_ = OtaState::kIdle;
    ota_image_.clear();
    return {line("QORVEX:OTA_ABORTED")};
  }
  // Cue lines (HAPPY, FOCUS_TICK, TASK_ADD, PREVIEW:...) and anything unknown: no answer.
  return {};
}

std::vector<Output> DeviceModel::ota_begin(const std::string& payload, const Knobs& knobs) {
  // A new upload has to wait until the last one ended well, was aborted or was lost in a restart;
  // a complete but unverified image blocks it as well.
  if (ota_state_ != OtaState::kIdle) return {line(ota_error("STATE"))};
  auto json_text = base64_decode_strict(payload);
  if (!json_text) return {line(ota_error("BEGIN", "payload"))};
  auto begin = Json::parse(*json_text, nullptr, false);
  if (begin.is_discarded() || !begin.is_object() || !begin.contains("size") || !begin["size"].is_number_unsigned() ||
      !begin.contains("releaseId") || !begin["releaseId"].is_string() || !begin.contains("sha256") ||
      !begin["sha256"].is_string() || !begin.contains("signature") || !begin["signature"].is_string() ||
      !begin.contains("version") || !begin["version"].is_string())
    return {line(ota_error("BEGIN", "payload"))};
  auto digest = base64_decode_strict(begin["sha256"].get<std::string>());
  if (!digest || digest->size() != 32) return {line(ota_error("BEGIN", "sha256"))};
  const uint64_t size = begin["size"].get<uint64_t>();
  // An image that fills the space exactly is accepted.
  if (size == 0 || size > knobs.ota_space) return {line(ota_error("SIZE"))};
  // The anti-rollback counter: an image may raise it, never lower it.
  uint64_t security_version = knobs.security_version;
  if (begin.contains("securityVersion")) {
    if (!begin["securityVersion"].is_number_unsigned()) return {line(ota_error("BEGIN", "securityVersion"))};
    security_version = begin["securityVersion"].get<uint64_t>();
    // With the knob at 5, an image of version 4 is refused while 5 and 6 pass; an image that names
    // no version counts as 5.
    if (security_version < knobs.security_version) return {line(ota_error("ROLLBACK"))};
  }

  // Fields are stored only after all the checks, so a refused request leaves the earlier values
  // alone.
  ota_size_ = size;
  ota_release_ = begin["releaseId"].get<std::string>();
  ota_version_ = begin["version"].get<std::string>();
  ota_sha256_ = *digest;
  ota_signature_ = begin["signature"].get<std::string>();
  ota_security_version_ = security_version;
  ota_image_.clear();
  chunk_index_ = 0;

  const std::string slot = next_slot(knobs);
  const std::string size_text = std::to_string(size);
  const std::string space = std::to_string(knobs.ota_space);
  auto preparing = [&](const std::string& s, const std::string& n, const std::string& r) {
    return line("QORVEX:OTA_PREPARING:" + s + ":" + n + ":" + r);
  };
  auto ready = line("QORVEX:OTA_READY:" + slot + ":" + space + ":" + ota_release_);
  // Only the replies that set kReceiving, here or after the switch, open the upload. After an
  // error, a silent begin or a wrong slot, size or release the model stays idle and answers chunks
  // with STATE.
  switch (knobs.begin_reply) {
    case BeginReply::kError: return {line(ota_error(knobs.begin_error_code))};
    case BeginReply::kSilent: return {};
    case BeginReply::kReadyAtOnce: break;
    case BeginReply::kSmallPartition:
      // One byte too few for the image: for a size of 1000 the reply offers 999.
      ready = line("QORVEX:OTA_READY:" + slot + ":" + std::to_string(size - 1) + ":" + ota_release_);
      break;
    case BeginReply::kMalformed: ready = line("QORVEX:OTA_READY::" + space + ":" + ota_release_); break;
    case BeginReply::kWrongSlot: return {preparing(knobs.active_slot, size_text, ota_release_)};
    case BeginReply::kWrongSize: return {preparing(slot, std::to_string(size + 1), ota_release_)};
    case BeginReply::kWrongRelease: return {preparing(slot, size_text, ota_release_ + "-other")};
    case BeginReply::kPreparingThenSilent:
      ota_state_ = OtaState::kReceiving;
      return {preparing(slot, size_text, ota_release_)};
    case BeginReply::kPreparing:
      ota_state_ = OtaState::kReceiving;
      // The state changes at once although the ready line comes after the pause; the caller
      // performs these outputs before it handles another line.
      return {preparing(slot, size_text, ota_release_), pause(knobs.prepare_time), ready};
  }
  ota_state_ = OtaState::kReceiving;
  return {ready};
}

std::vector<Output> DeviceModel::ota_chunk(const std::string& rest, const Knobs& knobs) {
  if (ota_state_ != OtaState::kReceiving) return {line(ota_error("STATE"))};
  auto colon = rest.find(':');
  if (colon == std::string::npos) return {line(ota_error("CHUNK", "format"))};
  auto offset = decimal(std::string_view(rest).substr(0, colon));
  if (!offset) return {line(ota_error("CHUNK", "offset"))};
  // Chunks must join up without gap or overlap. After 384 bytes, a chunk sent again at offset 0
  // gets "QORVEX:OTA_ERROR:OFFSET:expected 384".
  if (*offset != ota_image_.size()) return {line(ota_error("OFFSET", "expected " + std::to_string(ota_image_.size())))};
  auto data = base64_decode_strict(std::string_view(rest).substr(colon + 1));
  if (!data || data->empty() || data->size() > 384) return {line(ota_error("CHUNK", "data"))};
  if (ota_image_.size() + data->size() > ota_size_) return {line(ota_error("SIZE"))};

  // Counts accepted chunks from 0, so an ack_fault_chunk of 2 strikes the third one; refused
  // chunks do not move it.
  const std::size_t index = chunk_index_++;
  const uint64_t previous = ota_image_.size();
  // The bytes are kept before a fault is chosen, so a chunk whose acknowledgement is missing or
  // wrong has still been taken, and sending it again fails.
  ota_image_ += *data;
  // From here a further chunk gets STATE, and OTA_END is the step that leads on.
  if (ota_image_.size() == ota_size_) ota_state_ = OtaState::kComplete;
  const std::string ack = "QORVEX:OTA_ACK:" + std::to_string(ota_image_.size());
  if (knobs.ack_fault == AckFault::kNone || index != knobs.ack_fault_chunk) return {line(ack)};
  switch (knobs.ack_fault) {
    case AckFault::kSilent: return {};
    case AckFault::kRepeat: return {line("QORVEX:OTA_ACK:" + std::to_string(previous))};
    case AckFault::kLeadingZero: return {line("QORVEX:OTA_ACK:0" + std::to_string(ota_image_.size()))};
    case AckFault::kEightDigits: return {line("QORVEX:OTA_ACK:12345678")};
    case AckFault::kGarbage: return {line("QORVEX:OTA_ACK:abc")};
    case AckFault::kError: return {line(ota_error(knobs.ack_error_code, "at " + std::to_string(previous)))};
    case AckFault::kHangUp: return {Output{Output::Kind::kHangUp, {}, {}}};
    case AckFault::kLogLine: return {line("I (4711) ota: wrote " + std::to_string(previous)), line(ack)};
    case AckFault::kNone: break;
  }
  return {line(ack)};
}

std::vector<Output> DeviceModel::ota_end(const Knobs& knobs) {
  // The forced replies come before the checks and leave the upload untouched, so OTA_END can
  // succeed later once the knob is back at kVerify.
  switch (knobs.end_reply) {
    case EndReply::kSilent: return {};
    case EndReply::kError: return {line(ota_error(knobs.end_error_code))};
    case EndReply::kVerify: break;
  }
  if (ota_state_ == OtaState::kIdle) return {line(ota_error("STATE"))};
  // Each failed check below returns with the state unchanged, so a new begin needs an abort or a
  // restart first.
  if (ota_image_.size() != ota_size_) return {line(ota_error("SIZE"))};
  if (digest_bytes(ota_image_) != ota_sha256_) return {line(ota_error("SHA"))};
  if (!knobs.signing_key.empty()) {
    auto key = decode_signing_key(knobs.signing_key);
    auto signature = base64_decode_strict(ota_signature_);
    // The signature covers the whole image, not its digest. A key or signature that cannot be
    // decoded is reported in the same way as one that does not match.
    if (!key || !signature || !ed25519_verify(*key, ota_image_, *signature)) return {line(ota_error("SIGNATURE"))};
  }
  ota_state_ = OtaState::kIdle;
  pending_version_ = ota_version_;
  pending_security_version_ = ota_security_version_;
  ota_image_.clear();
  return {line("QORVEX:OTA_REBOOTING:" + ota_version_), Output{Output::Kind::kReboot, {}, {}}};
}

void DeviceModel::restarted(Knobs& knobs) {
  ota_state_ = OtaState::kIdle;
  ota_image_.clear();
  // An image takes effect only if the reboot outcome is kComesBack; with another outcome the old
  // version, slot and build stay in the knobs.
  const bool new_image = !pending_version_.empty() && knobs.reboot == RebootOutcome::kComesBack;
  if (new_image) {
    knobs.firmware_version = pending_version_;
    knobs.active_slot = next_slot(knobs);
    // An update_build_number of 0 means one more than the current number: 41 becomes 42 and the
    // build text "b42".
    knobs.build_number = knobs.update_build_number != 0 ? knobs.update_build_number : knobs.build_number + 1;
    knobs.build = "b" + std::to_string(knobs.build_number);
    // The knob may have been raised since the begin request, so the larger value wins and the
    // counter cannot go down.
    knobs.security_version = std::max(knobs.security_version, pending_security_version_);
  }
  // A plain reboot starts as "valid"; only a new image has a pending phase.
  pending_boot_reads_ = new_image ? knobs.pending_boot_reads : 0;
  info_failures_ = knobs.info_failures_after_restart;
  // Without this, the next plain reboot would install the same version again and switch the slot
  // back.
  pending_version_.clear();
}

}  // namespace qorvex::emulator
