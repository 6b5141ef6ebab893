#include "core/crypto/crypto_commands.h"

#include "core/crypto/digest.h"

namespace qorvex {

void register_crypto_commands(Dispatcher& dispatcher) {
  // Short texts only (document scopes), so it runs at once on the calling thread.
  dispatcher.add({"sha256_hex", RunOn::Main, [](const ArgReader& args, const CallContext&) -> CommandResult {
                    auto text = args.text("text");
                    if (!text) return text.error_value();
                    return Json(sha256_hex(*text));
                  }});
}

}  // namespace qorvex
