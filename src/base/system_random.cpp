/*
 * Fills the buffer by calling getrandom until all bytes are there, because one call may deliver
 * fewer than asked or be interrupted.
 */
#include "base/system_random.h"

#include <sys/random.h>

#include <cerrno>

namespace qorvex {

int fill_system_random(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(bytes + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace qorvex
