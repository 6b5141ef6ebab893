// The checks that reach outside the machine's own primitives: the cloud service's health
// address over HTTPS, and the serial ports.
#pragma once

#include "core/selftest/check_outcome.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

class SelfTestClock;
class SerialPortEnumerator;
struct HttpClientSettings;

inline constexpr uint64_t kHealthBodyLimit = 1024 * 1024;

// GET `health_url` with a client of its own built from `settings` (a client that cannot be
// built ends the check abnormally), 25 s in all, the body read up to kHealthBodyLimit.
// Success needs a 2xx status and a JSON body; its data copies the body's "checks" and
// "status" members (null when missing).
CheckOutcome check_https(const HttpClientSettings& settings, std::string_view health_url, std::string_view user_agent,
                         SelfTestClock& clock);

// Counts the serial ports of every kind, then lists the USB ones as the device link
// scores them (two listings, which can disagree when a port comes or goes in between).
CheckOutcome check_serial(SerialPortEnumerator& ports);

}  // namespace qorvex
