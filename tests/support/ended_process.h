// The id of a process that has ended, for tests of what a dead writer left behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace qorvex::testing {

// Starts a child that exits at once and waits for it, so its id names no process
// (until the system hands the id out again, which takes a full turn of the id space).
inline long ended_process_id() {
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace qorvex::testing
