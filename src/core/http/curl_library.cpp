// The transport library is opened when the first HTTP request is sent, not when the program
// starts: with the TLS, name and directory libraries it brings (a score of them) it held the
// start back by tens of milliseconds before the window's page could begin, and every symbol
// the toolkit's libraries looked up afterwards walked past them. Opened on its own
// (RTLD_LOCAL), it stays out of the process's global symbol scope.
//
// The entry points below are the ones the program calls, each forwarding to the library's
// own. The variadic ones pass their one value on as the type the library reads for the
// option, as its documentation gives it by the option's range.
#define CURL_DISABLE_TYPECHECK
#include "core/http/curl_library.h"

#include "base/late_library.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qorvex {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

// Every entry point forwarded below. A library older than the program's may lack one: it is
// then refused as a whole when opened, so that each request fails with the reason, rather than
// a transfer reaching an entry the library does not have.
constexpr const char* kEntries[] = {
    "curl_global_init", "curl_version_info", "curl_free", "curl_slist_append",
    "curl_slist_free_all", "curl_easy_init", "curl_easy_cleanup", "curl_easy_reset",
    "curl_easy_strerror", "curl_easy_setopt", "curl_easy_getinfo", "curl_share_init",
    "curl_share_cleanup", "curl_share_setopt", "curl_multi_init", "curl_multi_cleanup",
    "curl_multi_add_handle", "curl_multi_remove_handle", "curl_multi_perform", "curl_multi_poll",
    "curl_multi_wakeup", "curl_multi_info_read", "curl_multi_strerror", "curl_multi_setopt",
    "curl_url", "curl_url_cleanup", "curl_url_get", "curl_url_set",
};

// Never destroyed: a forwarder may still be called while the process exits.
const LateLibrary& library() {
  static const LateLibrary* opened = new LateLibrary(kLibraryName, kEntries);
  return *opened;
}

// A client sends nothing without the library (its thread opens it first through
// load_curl_library, which checks every entry above), so a transfer never gets here without
// it or its entry.
#define QORVEX_CURL_ENTRY(name) static auto* const real = library().entry<decltype(::name)>(#name)
#define QORVEX_CURL_FORWARD(result, name, params, args) \
  result name params {                                  \
    QORVEX_CURL_ENTRY(name);                            \
    return real args;                                   \
  }
#define QORVEX_CURL_FORWARD_OPTION(result, name, Handle, Option)             \
  result name(Handle* handle, Option option, ...) {                          \
    QORVEX_CURL_ENTRY(name);                                                 \
    va_list values;                                                          \
    va_start(values, option);                                                \
    const result answer = qorvex::forward_option(real, handle, option, values); \
    va_end(values);                                                          \
    return answer;                                                           \
  }

// An option's value as the library reads it: options are numbered by the type they take.
template <class Handle, class Option, class Real>
auto forward_option(Real* real, Handle* handle, Option option, va_list values) {
  const long number = static_cast<long>(option);
  if (number < CURLOPTTYPE_OBJECTPOINT) return real(handle, option, va_arg(values, long));
  if (number < CURLOPTTYPE_FUNCTIONPOINT) return real(handle, option, va_arg(values, void*));
  if (number < CURLOPTTYPE_OFF_T) return real(handle, option, va_arg(values, void (*)()));
  if (number < CURLOPTTYPE_BLOB) return real(handle, option, va_arg(values, curl_off_t));
  return real(handle, option, va_arg(values, void*));
}

}  // namespace

Status load_curl_library() { return library().status(); }

}  // namespace qorvex

using qorvex::library;

extern "C" {

QORVEX_CURL_FORWARD(CURLcode, curl_global_init, (long flags), (flags))
QORVEX_CURL_FORWARD(curl_version_info_data*, curl_version_info, (CURLversion stamp), (stamp))
QORVEX_CURL_FORWARD(void, curl_free, (void* p), (p))
QORVEX_CURL_FORWARD(curl_slist*, curl_slist_append, (curl_slist* list, const char* text), (list, text))
QORVEX_CURL_FORWARD(void, curl_slist_free_all, (curl_slist* list), (list))
QORVEX_CURL_FORWARD(CURL*, curl_easy_init, (), ())
QORVEX_CURL_FORWARD(void, curl_easy_cleanup, (CURL* easy), (easy))
QORVEX_CURL_FORWARD(void, curl_easy_reset, (CURL* easy), (easy))
QORVEX_CURL_FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code))
QORVEX_CURL_FORWARD(CURLSH*, curl_share_init, (), ())
QORVEX_CURL_FORWARD(CURLSHcode, curl_share_cleanup, (CURLSH* share), (share))
QORVEX_CURL_FORWARD(CURLM*, curl_multi_init, (), ())
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi))
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* easy), (multi, easy))
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* easy), (multi, easy))
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_perform, (CURLM* multi, int* running), (multi, running))
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_poll, (CURLM* multi, curl_waitfd extra[], unsigned int count, int timeout_ms, int* ready), (multi, extra, count, timeout_ms, ready))
QORVEX_CURL_FORWARD(CURLMcode, curl_multi_wakeup, (CURLM* multi), (multi))
QORVEX_CURL_FORWARD(CURLMsg*, curl_multi_info_read, (CURLM* multi, int* left), (multi, left))
QORVEX_CURL_FORWARD(const char*, curl_multi_strerror, (CURLMcode code), (code))
QORVEX_CURL_FORWARD(CURLU*, curl_url, (), ())
QORVEX_CURL_FORWARD(void, curl_url_cleanup, (CURLU* url), (url))
QORVEX_CURL_FORWARD(CURLUcode, curl_url_get, (CURLU* url, CURLUPart part, char** into, unsigned int flags), (url, part, into, flags))
QORVEX_CURL_FORWARD(CURLUcode, curl_url_set, (CURLU* url, CURLUPart part, const char* text, unsigned int flags), (url, part, text, flags))

QORVEX_CURL_FORWARD_OPTION(CURLcode, curl_easy_setopt, CURL, CURLoption)
QORVEX_CURL_FORWARD_OPTION(CURLMcode, curl_multi_setopt, CURLM, CURLMoption)

// Every piece of information is read into the variable the one pointer points at.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  QORVEX_CURL_ENTRY(curl_easy_getinfo);
  va_list values;
  va_start(values, info);
  void* into = va_arg(values, void*);
  va_end(values);
  return real(easy, info, into);
}

// The share options are not numbered by type: the data to share is an int, the lock
// functions are functions, the user data a pointer.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  QORVEX_CURL_ENTRY(curl_share_setopt);
  va_list values;
  va_start(values, option);
  CURLSHcode result = CURLSHE_BAD_OPTION;
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: result = real(share, option, va_arg(values, int)); break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC: result = real(share, option, va_arg(values, void (*)())); break;
    default: result = real(share, option, va_arg(values, void*)); break;
  }
  va_end(values);
  return result;
}

}  // extern "C"
