#include "core/crypto/crypto_commands.h"

#include "core/crypto/digest.h"
#include "core/dispatch/with_args.h"

namespace qorvex {

void register_crypto_commands(Dispatcher& dispatcher) {
  // Short texts only (document scopes), so it runs at once on the calling thread.
  dispatcher.add({"sha256_hex", RunOn::Main, [](const ArgReader& args, const CallContext&) {
                    return with_args([](const std::string& text) -> CommandResult { return Json(sha256_hex(text)); },
                                     args.text("text"));
                  }});
}

}  // namespace qorvex
