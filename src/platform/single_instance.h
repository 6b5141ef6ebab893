// One running instance per user. The instance holds an exclusive lock on a lock file for its
// whole life and listens on a local socket; a second start finds the lock taken, hands its
// arguments and working folder to the running instance over the socket, and exits.
//
// Both objects sit in the per-user runtime folder ($XDG_RUNTIME_DIR, or a private folder in
// the temporary folder) and are named by the application identifier plus "-sim" (the lock)
// and "-siw" (the socket).
#pragma once

#include "base/result.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qorvex {

struct SecondStart {
  std::vector<std::string> args;  // the second start's arguments, program path first
  std::string cwd;
};

struct InstancePaths {
  std::filesystem::path lock;    // <identifier>-sim
  std::filesystem::path socket;  // <identifier>-siw
};

// The paths for `identifier` in the runtime folder (created 0700 when missing).
Result<InstancePaths> instance_paths(const std::string& identifier);

// Waits, at most about `limit` plus one poll, for an earlier instance that is still starting
// or exiting: returns at once when no instance holds the lock, as soon as the running
// instance's socket answers, or once the lock is free again.
void await_previous_instance(const InstancePaths& paths,
                             std::chrono::milliseconds limit = std::chrono::seconds(10),
                             std::chrono::milliseconds poll = std::chrono::milliseconds(200));

// Sends a second start's arguments to the running instance. Fails when nobody listens.
Status send_to_running_instance(const InstancePaths& paths, const SecondStart& start);

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  explicit SingleInstance(InstancePaths paths);
  ~SingleInstance();  // stops listening, removes the socket, releases the lock
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock (Primary) or finds it held by a running instance (Secondary).
  Result<Role> acquire();

  // Primary only: listens for second starts; `on_start` runs on the listening thread.
  Status listen(std::function<void(SecondStart)> on_start);

  // Stops answering second starts (the socket goes away), while keeping the lock: a start
  // during the quit waits for this process to end instead of handing its arguments over.
  void stop_listening();

 private:
  void accept_loop();

  InstancePaths paths_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::atomic<bool> listening_{false};
  std::function<void(SecondStart)> on_start_;
  std::thread thread_;
};

}  // namespace qorvex
