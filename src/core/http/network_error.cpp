#include "core/http/network_error.h"

#include "base/error_codes.h"

#include <cerrno>
#include <string_view>

namespace qorvex {
namespace {

bool is_timeout(const TransportError& error) {
  return error.code == CURLE_OPERATION_TIMEDOUT || error.os_errno == ETIMEDOUT;
}

bool is_connect_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return true;
    default:
      return false;
  }
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// A URL in running text ends at a blank, a control character or a quote.
bool ends_url(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

// Punctuation that closes the text around a URL rather than belonging to it, as in
// "for url (https://host/path?x=1): ...".
bool is_closing_punctuation(char c) {
  return c == ')' || c == ']' || c == '}' || c == '.' || c == ',' || c == ';' || c == ':' || c == '!';
}

// `url` without its user name and password, query and fragment.
std::string without_secrets(std::string_view url) {
  const std::size_t authority = url.find("://") + 3;
  std::size_t authority_end = url.find_first_of("/?#", authority);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::string out(url.substr(0, authority));
  const std::size_t at = url.substr(authority, authority_end - authority).rfind('@');
  const std::size_t rest = at == std::string_view::npos ? authority : authority + at + 1;
  const std::size_t cut = url.find_first_of("?#", authority_end);
  if (cut == std::string_view::npos) {
    out += url.substr(rest);
    return out;
  }
  out += url.substr(rest, cut - rest);
  std::size_t tail = url.size();
  while (tail > cut + 1 && is_closing_punctuation(url[tail - 1])) --tail;
  out += url.substr(tail);
  return out;
}

// Failure descriptions name the request's URL (and the transport's messages may too); its
// query, fragment and user information can hold tokens and keys, which must not reach
// the front end or the log.
std::string without_url_secrets(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t separator = text.find("://", pos);
    if (separator == std::string_view::npos) break;
    std::size_t start = separator;
    while (start > pos && is_scheme_char(text[start - 1])) --start;
    while (start < separator && !is_alpha(text[start])) ++start;
    std::size_t end = separator + 3;
    while (end < text.size() && !ends_url(text[end])) ++end;
    out += text.substr(pos, start - pos);
    if (start == separator) {
      out += text.substr(separator, end - separator);  // no scheme, so no URL
    } else {
      out += without_secrets(text.substr(start, end - start));
    }
    pos = end;
  }
  out += text.substr(pos);
  return out;
}

}  // namespace

std::string network_error_text(const TransportError& error) {
  // The colon stays even when the description is empty.
  const std::string prefix = std::string(error_code::kNetwork) + ": ";
  if (is_timeout(error)) return prefix + "timeout";
  if (is_connect_failure(error.code)) return prefix + "connect";
  return prefix + without_url_secrets(error.description);
}

}  // namespace qorvex
