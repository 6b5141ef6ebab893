/*
 * Starts one thread with the requested stack size, hands it the work by address and blocks until
 * it has ended.
 */
#include "core/context/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace qorvex {
namespace {

void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return Error{std::strerror(rc)};
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // Passing the address is enough because the join below keeps the caller, and so `work`, in
  // place; trampoline restores the const that the cast removes.
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{std::string("cannot start the start-up thread: ") + std::strerror(rc)};
  pthread_join(thread, nullptr);
  return ok_status();
}

}  // namespace qorvex
