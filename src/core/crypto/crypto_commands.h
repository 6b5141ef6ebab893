// The digest command of the front end.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

void register_crypto_commands(Dispatcher& dispatcher);

}  // namespace qorvex
