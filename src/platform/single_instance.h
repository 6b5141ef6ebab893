// One running instance per user. The instance holds an exclusive lock on a lock file for its
// whole life and listens on a local socket; a second start finds the lock taken, hands its
// arguments and working folder to the running instance over the socket, and exits.
//
// Both objects sit in the per-user runtime folder ($XDG_RUNTIME_DIR, or a private folder in
// the temporary folder) and are named by the application identifier plus "-sim" (the lock)
// and "-siw" (the socket). Nothing is handed to another user: the folder must be this
// user's and closed to others, the lock file this user's own file (not a link), and the
// process listening on the socket this user's.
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

// The paths for `identifier` in the runtime folder (the temporary one is created 0700 when
// missing). "PATH_UNAVAILABLE: ..." when the folder is another user's, open to other users
// or cannot be made.
Result<InstancePaths> instance_paths(const std::string& identifier);

// Waits, at most about `limit` plus one poll, for an earlier instance that is still starting
// or exiting: returns at once when no instance holds the lock, as soon as the running
// instance's socket answers, or once the lock is free again.
void await_previous_instance(const InstancePaths& paths,
                             std::chrono::milliseconds limit = std::chrono::seconds(10),
                             std::chrono::milliseconds poll = std::chrono::milliseconds(200));

// Sends a second start's arguments to the running instance, giving up after about `limit`.
// "INSTANCE_UNREACHABLE: ..." when nobody listens or takes them in time;
// "INSTANCE_UNTRUSTED: ..." when the listener is another user's process (it gets nothing).
Status send_to_running_instance(const InstancePaths& paths, const SecondStart& start,
                                std::chrono::milliseconds limit = std::chrono::seconds(5));

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  explicit SingleInstance(InstancePaths paths);
  ~SingleInstance();  // stops listening, removes the socket, releases the lock
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock (Primary) or finds it held by a running instance (Secondary).
  // "PATH_UNAVAILABLE: ..." when the lock file is a link or not this user's own file.
  Result<Role> acquire();

  // Primary only: listens for second starts; `on_start` runs on the listening thread. Each
  // second start has a few seconds to send its arguments; one that is slow or silent is
  // dropped then and never delays the others.
  Status listen(std::function<void(SecondStart)> on_start);

  // Stops answering second starts (the socket goes away), while keeping the lock: a start
  // during the quit waits for this process to end instead of handing its arguments over.
  void stop_listening();

 private:
  struct Client;
  void accept_loop();
  void accept_clients(std::vector<Client>& clients);
  void read_client(Client& client);

  InstancePaths paths_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::atomic<bool> listening_{false};
  std::function<void(SecondStart)> on_start_;
  std::thread thread_;
};

}  // namespace qorvex
