// Whether the text of a browser's address bar is an address on Instagram.
#pragma once

#include <string_view>

namespace qorvex {

// Instagram's registrable web domain, in lower case.
inline constexpr std::string_view kInstagramDomain = "instagram.com";

// True when `address` (UTF-8), trimmed of Unicode white space, holds no inner white space,
// reads as an absolute http or https URL ("https://" is assumed when the text holds no
// "://"), and its host is kInstagramDomain or a subdomain of it; a single trailing dot on
// the host (the fully qualified form) still names the same site. Path, query and fragment
// play no part. A host outside ASCII is judged in the form a browser maps it to (a host
// in full-width letters can be Instagram).
bool is_instagram_url(std::string_view address);

}  // namespace qorvex
