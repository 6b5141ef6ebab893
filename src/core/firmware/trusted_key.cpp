// The one place that names the key this build trusts. It is a file of its own so that the
// test program of the firmware update (tests/tools/test-key-program) can compile it again
// with the test signer's key: its own copy then stands in for this one at link time, and
// the program itself never reads a key from anywhere else.
#include "core/firmware/signing_key.h"

#include "build_config.h"

#ifndef QORVEX_TRUSTED_FIRMWARE_KEY
#define QORVEX_TRUSTED_FIRMWARE_KEY build::kFirmwarePublicKey
#endif

namespace qorvex {

std::string_view firmware_signing_key() { return QORVEX_TRUSTED_FIRMWARE_KEY; }

}  // namespace qorvex
