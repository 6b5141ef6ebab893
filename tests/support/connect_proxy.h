// A minimal HTTP CONNECT proxy on 127.0.0.1 for tests: it opens the tunnel that a client
// asks for and relays bytes both ways, and remembers the targets it was asked for.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorvex::testing {

class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  uint16_t port() const { return port_; }
  // The "host:port" of every CONNECT request so far.
  std::vector<std::string> targets() const;

 private:
  void accept_loop();
  void tunnel(int client);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  bool stopping_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace qorvex::testing
