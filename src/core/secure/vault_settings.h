// Settings of the protected vault.
#pragma once

#include <string_view>

namespace qorvex {

// The second secret given to every protection and unprotection of a vault item, the same
// for every item and both directions. Changing it makes every stored item unreadable, so
// it stays fixed for the life of an installation. A build can set its own value with
// -DQORVEX_VAULT_ENTROPY="...".
#ifndef QORVEX_VAULT_ENTROPY
#define QORVEX_VAULT_ENTROPY "uz.qorvex.companion.vault.v1"
#endif
inline constexpr std::string_view kVaultEntropy = QORVEX_VAULT_ENTROPY;

}  // namespace qorvex
