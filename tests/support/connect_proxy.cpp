/*
 * Accepts TCP connections on a loopback port the system picks and gives each one a thread, which
 * reads the request head, connects to the named port and copies bytes until one side ends. The
 * acceptor, the tunnels and the destructor share the list of open descriptors under one mutex.
 * Shutting those descriptors down is what wakes blocked threads when the proxy stops.
 */
#include "support/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qorvex::testing {
namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// send may take fewer bytes than offered, so the loop moves past what was taken. MSG_NOSIGNAL
// makes a closed peer a false return instead of a SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ConnectProxy::ConnectProxy() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("test proxy cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  // bind was given port 0, so the number the system chose is known only from getsockname.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutdown wakes a blocked recv or poll but leaves the descriptor open for its tunnel to
    // close.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  // Only the acceptor adds threads, and it has been joined, so the list is read without the lock
  // that finishing tunnels still need.
  for (auto& t : threads_) t.join();
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::accept_loop() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    // A connection that arrives during the stop is closed here, since the destructor has already
    // gone through open_fds_.
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) continue;
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd] { tunnel(fd); });
  }
}

void ConnectProxy::tunnel(int client) {
  std::string head;
  char buffer[16384];
  int upstream = -1;
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // "CONNECT 127.0.0.1:443 HTTP/1.1"; only loopback targets are served.
  if (head.rfind("CONNECT ", 0) == 0) {
    const std::string target = head.substr(8, head.find(' ', 8) - 8);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    const std::size_t colon = target.rfind(':');
    const auto port = static_cast<uint16_t>(std::stoi(target.substr(colon + 1)));
    upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (target.substr(0, colon) == "127.0.0.1" &&
        ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      {
        std::lock_guard lock(mutex_);
        open_fds_.push_back(upstream);
      }
      const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      send_all(client, ok.data(), ok.size());
      pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      for (bool open = true; open;) {
        if (::poll(fds, 2, -1) <= 0) break;
        for (int i = 0; i < 2 && open; ++i) {
          if (fds[i].revents == 0) continue;
          const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
          // 1 - i is the other end. End of stream or an error on either side ends both directions.
          open = n > 0 && send_all(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
        }
      }
    } else {
      const std::string refused = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      send_all(client, refused.data(), refused.size());
    }
  }
  // Erasing and closing under one lock keeps the destructor from shutting down a number the system
  // has already reused.
  std::lock_guard lock(mutex_);
  for (int fd : {client, upstream}) {
    if (fd < 0) continue;
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
  }
}

}  // namespace qorvex::testing
