// What the front end builds for a firmware update: the begin line that announces an image
// to the device, from the release's digest and signature.
#pragma once

#include "base/base64.h"
#include "base/result.h"
#include "core/crypto/digest.h"

#include <string>

namespace qorvex::testing {

// The raw 32 bytes of the SHA-256 of `data`, as the begin line carries them (in base64).
inline std::string sha256_bytes(const std::string& data) {
  const Sha256 digest = sha256(data);
  return std::string(digest.begin(), digest.end());
}

inline std::string begin_line(const std::string& image, const std::string& release, const std::string& version,
                              const std::string& signature, const std::string& digest) {
  Json payload = Json::object();
  payload["hardwareRevision"] = "esp32s3-amoled-1.64";
  payload["releaseId"] = release;
  payload["securityVersion"] = 1;
  payload["sha256"] = base64_encode(digest);
  payload["signature"] = signature;
  payload["size"] = image.size();
  payload["version"] = version;
  return "QORVEX:OTA_BEGIN:" + base64_encode(payload.dump());
}

// Bytes that look like nothing in particular, the same for the same `n` and `seed`.
inline std::string image_bytes(std::size_t n, unsigned seed = 7) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7919 + seed) >> 3);
  return bytes;
}

}  // namespace qorvex::testing
