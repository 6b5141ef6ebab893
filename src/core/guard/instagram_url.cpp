/*
 * Decides from address-bar text alone whether it names the site: repair the UTF-8, cut out the
 * single word, supply a scheme if needed, parse, then compare the host. A failure at any step
 * means false.
 */
#include "core/guard/instagram_url.h"

#include "core/guard/url_host.h"
#include "base/utf8.h"

#include <optional>
#include <string>

namespace qorvex {
namespace {

// The text between the first and the last character that is not white space; nothing
// when it is empty or holds white space inside. `text` must be well-formed UTF-8.
std::optional<std::string_view> trim_single_word(std::string_view text) {
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  bool space_after_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text[i]));
    const std::u32string cp = utf8_code_points(text.substr(i, length));
    if (!cp.empty() && is_unicode_white_space(cp.front())) {
      if (first != std::string_view::npos) space_after_word = true;
    } else {
      // Space after the word matters only once more text follows: "a " gives "a", while "a b" ends
      // here at the "b".
      if (space_after_word) return std::nullopt;
      if (first == std::string_view::npos) first = i;
      end = i + length;
    }
    i += length;
  }
  if (first == std::string_view::npos) return std::nullopt;
  return text.substr(first, end - first);
}

}  // namespace

bool is_instagram_url(std::string_view address) {
  // The trimmed word is a view into this string, which therefore has to stay alive until the URL
  // is built.
  const std::string valid = to_valid_utf8(address);
  const auto word = trim_single_word(valid);
  if (!word) return false;
  const std::string url = word->find("://") != std::string_view::npos ? std::string(*word) : "https://" + std::string(*word);
  const auto parsed = parse_http_url_host(url);
  if (!parsed || parsed->host.kind != UrlHostKind::kDomain) return false;
  std::string_view host = parsed->host.domain;
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  if (host == kInstagramDomain) return true;
  return host.size() > kInstagramDomain.size() && host.ends_with(kInstagramDomain) &&
         host[host.size() - kInstagramDomain.size() - 1] == '.';
}

}  // namespace qorvex
