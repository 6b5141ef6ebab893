#include "core/http/network_error.h"

#include <cerrno>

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

}  // namespace

std::string network_error_text(const TransportError& error) {
  if (is_timeout(error)) return "NETWORK: timeout";
  if (is_connect_failure(error.code)) return "NETWORK: connect";
  return "NETWORK: " + error.description;
}

}  // namespace qorvex
