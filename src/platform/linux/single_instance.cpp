#include "platform/single_instance.h"

#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qorvex {
namespace {

using Clock = std::chrono::steady_clock;

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() >= sizeof(addr.sun_path)) return Error{"socket path too long: " + p};
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return addr;
}

int connect_socket(const std::filesystem::path& path) {
  auto addr = socket_address(path);
  if (!addr) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

constexpr size_t kMaxMessage = 1 << 20;

}  // namespace

Result<InstancePaths> instance_paths(const std::string& identifier) {
  std::filesystem::path dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    dir = runtime;
  } else {
    dir = std::filesystem::temp_directory_path() / ("qorvex-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error("PATH_UNAVAILABLE", os_error_text(errno));
    struct stat st {};
    // Never use a folder that another user made or can write to.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
      return make_error("PATH_UNAVAILABLE", "unsafe runtime folder " + dir.string());
  }
  return InstancePaths{dir / (identifier + "-sim"), dir / (identifier + "-siw")};
}

void await_previous_instance(const InstancePaths& paths, std::chrono::milliseconds limit,
                             std::chrono::milliseconds poll) {
  int fd = ::open(paths.lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;  // no earlier instance ever made the lock here
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (int s = connect_socket(paths.socket); s >= 0) {
      ::close(s);  // the earlier instance runs and answers
      break;
    }
    bool acquired = false;
    const auto pass_end = Clock::now() + poll;
    while (Clock::now() < pass_end) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        acquired = true;
        break;
      }
      ::usleep(10'000);
    }
    if (acquired) {
      ::flock(fd, LOCK_UN);  // it ended or let go: start normally
      break;
    }
    if (Clock::now() >= deadline) break;
  }
  ::close(fd);
}

Status send_to_running_instance(const InstancePaths& paths, const SecondStart& start) {
  int fd = connect_socket(paths.socket);
  if (fd < 0) return make_error("INSTANCE_UNREACHABLE", os_error_text(errno));
  Json message{{"args", start.args}, {"cwd", start.cwd}};
  bool ok = write_all(fd, message.dump() + "\n");
  ::close(fd);
  if (!ok) return make_error("INSTANCE_UNREACHABLE", "the running instance did not take the arguments");
  return ok_status();
}

SingleInstance::SingleInstance(InstancePaths paths) : paths_(std::move(paths)) {}

SingleInstance::~SingleInstance() {
  stop_listening();
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing releases the lock
}

Result<SingleInstance::Role> SingleInstance::acquire() {
  lock_fd_ = ::open(paths_.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return make_error("PATH_UNAVAILABLE", os_error_text(errno));
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Role::Primary;
  if (errno != EWOULDBLOCK) return make_error("PATH_UNAVAILABLE", os_error_text(errno));
  ::close(lock_fd_);
  lock_fd_ = -1;
  return Role::Secondary;
}

Status SingleInstance::listen(std::function<void(SecondStart)> on_start) {
  auto addr = socket_address(paths_.socket);
  if (!addr) return addr.error_value();
  // We hold the lock, so a socket file left here belongs to an instance that is gone.
  ::unlink(paths_.socket.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return make_error("PATH_UNAVAILABLE", os_error_text(errno));
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) != 0 ||
      ::listen(listen_fd_, 8) != 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    int err = errno;
    ::close(listen_fd_);
    listen_fd_ = -1;
    return make_error("PATH_UNAVAILABLE", os_error_text(err));
  }
  ::chmod(paths_.socket.c_str(), 0600);
  on_start_ = std::move(on_start);
  listening_ = true;
  thread_ = std::thread([this] { accept_loop(); });
  return ok_status();
}

void SingleInstance::stop_listening() {
  if (!listening_.exchange(false)) return;
  ::unlink(paths_.socket.c_str());
  char byte = 1;
  (void)!::write(wake_pipe_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
  listen_fd_ = wake_pipe_[0] = wake_pipe_[1] = -1;
}

void SingleInstance::accept_loop() {
  while (listening_) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Only a process of this user may hand over arguments.
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(client);
      continue;
    }
    std::string message;
    char buf[4096];
    for (;;) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0) break;
      message.append(buf, size_t(n));
      if (message.size() > kMaxMessage || message.find('\n') != std::string::npos) break;
    }
    ::close(client);
    Json parsed = Json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) continue;
    SecondStart start;
    if (auto a = parsed.find("args"); a != parsed.end() && a->is_array()) {
      for (const auto& v : *a)
        if (v.is_string()) start.args.push_back(v.get<std::string>());
    }
    if (auto c = parsed.find("cwd"); c != parsed.end() && c->is_string()) start.cwd = c->get<std::string>();
    if (on_start_) on_start_(std::move(start));
  }
}

}  // namespace qorvex
