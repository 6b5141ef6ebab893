#include "platform/single_instance.h"

#include "platform/files.h"
#include "base/error_codes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace qorvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxMessage = 1 << 20;
// From its connection on, a second start has this long to hand its message over.
constexpr auto kClientTime = std::chrono::seconds(2);
// Second starts served at once; further ones wait in the socket's backlog.
constexpr size_t kMaxClients = 16;

// Empty when `dir` is a folder of this user that no other user can enter; else why not.
std::string why_folder_is_unsafe(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return os_error_text(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != ::getuid()) return "owned by user " + std::to_string(st.st_uid);
  if ((st.st_mode & 077) != 0) return "open to other users";
  return {};
}

// The lock file, refused when it is a link or not a regular file of this user: another
// user must not decide through it which process is the instance.
Result<int> open_lock_file(const std::filesystem::path& path, int create_flag) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create_flag, 0600);
  if (fd < 0) {
    const int err = errno;
    return make_error(error_code::kPathUnavailable,
                      err == ELOOP ? "the lock file " + path.string() + " is a link" : os_error_text(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return make_error(error_code::kPathUnavailable, "the lock file " + path.string() + " is not this user's own file");
  }
  return fd;
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() >= sizeof(addr.sun_path)) return Error{"socket path too long: " + p};
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return addr;
}

// Waits for `events` on `fd` until `deadline`; false on time-out or failure.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// A non-blocking connection to the socket at `path`, made by `deadline`; -1 with errno set
// when there is none. A listener whose backlog is full is tried again until the deadline.
int connect_socket(const std::filesystem::path& path, Clock::time_point deadline) {
  auto addr = socket_address(path);
  if (!addr) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) == 0) return fd;
    int err = errno;
    if (err == EAGAIN && Clock::now() < deadline) {
      ::usleep(10'000);
      continue;
    }
    ::close(fd);
    errno = err == EAGAIN ? ETIMEDOUT : err;
    return -1;
  }
}

// The arguments go only to a listener of this user.
Status check_listener_is_ours(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return make_error(error_code::kInstanceUntrusted, os_error_text(errno));
  if (cred.uid != ::getuid())
    return make_error(error_code::kInstanceUntrusted,
                      "the instance socket belongs to user " + std::to_string(cred.uid));
  return ok_status();
}

bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<SecondStart> parse_second_start(std::string_view message) {
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  SecondStart start;
  if (auto a = parsed.find("args"); a != parsed.end() && a->is_array()) {
    for (const auto& v : *a)
      if (v.is_string()) start.args.push_back(v.get<std::string>());
  }
  if (auto c = parsed.find("cwd"); c != parsed.end() && c->is_string()) start.cwd = c->get<std::string>();
  return start;
}

}  // namespace

// One second start being read: its message so far and the time by which it must be whole.
struct SingleInstance::Client {
  int fd = -1;
  Clock::time_point deadline;
  std::string message;
};

Result<InstancePaths> instance_paths(const std::string& identifier) {
  std::filesystem::path dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    dir = runtime;
  } else {
    dir = std::filesystem::temp_directory_path() / ("qorvex-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return make_error(error_code::kPathUnavailable, os_error_text(errno));
    }
  }
  // Never use a folder that another user made or can write to: whoever can put the lock
  // or the socket there would receive the arguments of every second start.
  if (auto why = why_folder_is_unsafe(dir); !why.empty())
    return make_error(error_code::kPathUnavailable, "unsafe runtime folder " + dir.string() + ": " + why);
  return InstancePaths{dir / (identifier + "-sim"), dir / (identifier + "-siw")};
}

void await_previous_instance(const InstancePaths& paths, std::chrono::milliseconds limit,
                             std::chrono::milliseconds poll) {
  auto lock = open_lock_file(paths.lock, 0);
  if (!lock) return;  // no earlier instance made the lock here, or it is not ours to wait on
  const int fd = *lock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (int s = connect_socket(paths.socket, Clock::now() + poll); s >= 0) {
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

Status send_to_running_instance(const InstancePaths& paths, const SecondStart& start,
                                std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int fd = connect_socket(paths.socket, deadline);
  if (fd < 0) return make_error(error_code::kInstanceUnreachable, os_error_text(errno));
  if (auto ours = check_listener_is_ours(fd); !ours) {
    ::close(fd);
    return ours;
  }
  Json message{{"args", start.args}, {"cwd", start.cwd}};
  bool ok = write_all(fd, message.dump() + "\n", deadline);
  ::close(fd);
  if (!ok) return make_error(error_code::kInstanceUnreachable, "the running instance did not take the arguments");
  return ok_status();
}

SingleInstance::SingleInstance(InstancePaths paths) : paths_(std::move(paths)) {}

SingleInstance::~SingleInstance() {
  stop_listening();
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing releases the lock
}

Result<SingleInstance::Role> SingleInstance::acquire() {
  auto lock = open_lock_file(paths_.lock, O_CREAT);
  if (!lock) return lock.error_value();
  lock_fd_ = *lock;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Role::Primary;
  const int err = errno;
  ::close(lock_fd_);
  lock_fd_ = -1;
  if (err != EWOULDBLOCK) return make_error(error_code::kPathUnavailable, os_error_text(err));
  return Role::Secondary;
}

Status SingleInstance::listen(std::function<void(SecondStart)> on_start) {
  auto addr = socket_address(paths_.socket);
  if (!addr) return addr.error_value();
  // We hold the lock, so a socket file left here belongs to an instance that is gone.
  ::unlink(paths_.socket.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return make_error(error_code::kPathUnavailable, os_error_text(errno));
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) != 0 ||
      ::listen(listen_fd_, 8) != 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    int err = errno;
    ::close(listen_fd_);
    listen_fd_ = -1;
    return make_error(error_code::kPathUnavailable, os_error_text(err));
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

// Second starts are served side by side, each within its own time: a client that connects
// and sends slowly, or nothing at all, never holds up the next.
void SingleInstance::accept_loop() {
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  while (listening_) {
    fds.clear();
    fds.push_back({wake_pipe_[0], POLLIN, 0});
    // A negative descriptor is skipped: when every place is taken, new clients wait.
    fds.push_back({clients.size() < kMaxClients ? listen_fd_ : -1, POLLIN, 0});
    for (const Client& client : clients) fds.push_back({client.fd, POLLIN, 0});
    int timeout = -1;
    if (!clients.empty()) {
      auto first = std::min_element(clients.begin(), clients.end(),
                                    [](const Client& a, const Client& b) { return a.deadline < b.deadline; });
      timeout = static_cast<int>(
          std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(first->deadline - Clock::now()).count()));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    for (size_t i = 0; i < clients.size(); ++i) {
      if (fds[i + 2].revents) read_client(clients[i]);
      if (clients[i].fd >= 0 && Clock::now() >= clients[i].deadline) {
        ::close(clients[i].fd);  // out of time: whatever it sent is dropped
        clients[i].fd = -1;
      }
    }
    std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
    if (fds[1].revents & POLLIN) accept_clients(clients);
  }
  for (const Client& client : clients) ::close(client.fd);
}

void SingleInstance::accept_clients(std::vector<Client>& clients) {
  while (clients.size() < kMaxClients) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nobody else waits (EAGAIN), or the system is out of descriptors for now
    }
    // Only a process of this user may hand over arguments.
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    clients.push_back({fd, Clock::now() + kClientTime, {}});
  }
}

// Reads what `client` has sent so far. Once its line is whole, or it hung up, the message
// is handed to the callback and the client is closed (fd -1). A failed read or a message
// past the size limit closes it with nothing handed over.
void SingleInstance::read_client(Client& client) {
  char buf[4096];
  bool whole = false;
  for (;;) {
    ssize_t n = ::read(client.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n == 0) whole = true;
    if (n > 0) {
      const size_t before = client.message.size();
      client.message.append(buf, size_t(n));
      if (const size_t end = client.message.find('\n', before); end != std::string::npos) {
        client.message.resize(end);
        whole = true;
      }
      if (!whole && client.message.size() <= kMaxMessage) continue;
    }
    break;
  }
  ::close(client.fd);
  client.fd = -1;
  if (!whole || client.message.size() > kMaxMessage) return;
  if (auto start = parse_second_start(client.message); start && on_start_) on_start_(std::move(*start));
}

}  // namespace qorvex
