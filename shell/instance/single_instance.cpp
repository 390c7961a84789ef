/*
 * Lets one process per user be the running copy, decided by an flock in a private folder.
 * acquire() must come first, as it fills dir_ and takes the lock; the copy that gets it then calls
 * listen(), which watches a socket on the main loop. A copy that finds the lock taken sends one
 * line of JSON over that socket and waits for "ok", while a thread on the other side decodes the
 * line and posts it to the main thread.
 */
#include "instance/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/main_thread.h"
#include "json/bounded_json.h"

namespace tessalock::shell {
namespace {

constexpr std::size_t kMaxMessage = 1 << 20;

std::string os_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error) + " (os error " + std::to_string(error) + ")";
}

// The closing NUL must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108 are
// refused.
bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// send() may take part of the data, so the loop sends the rest. Without MSG_NOSIGNAL a vanished
// peer would raise SIGPIPE, which by default ends the process.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Text after the first newline is dropped. End of stream, an error or an expired receive timeout
// gives nothing, even if part of a line has arrived.
std::optional<std::string> read_line(int fd) {
  std::string line;
  char buffer[4096];
  while (line.size() < kMaxMessage) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
    if (auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
  }
  return std::nullopt;
}

bool same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::getuid();
}

// JSON escapes newlines inside strings, so the one added here marks the end of the message. The
// replace handler keeps dump() from throwing on arguments that are not UTF-8.
std::string encode(const SecondStart& start) {
  return nlohmann::json{{"args", start.args},
                        {"cwd", start.cwd},
                        {"timestamp", start.activation.timestamp},
                        {"token", start.activation.token}}
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\n";
}

// A missing or wrongly typed field makes at() or get() throw, so a SecondStart comes back whole or
// not at all.
std::optional<SecondStart> decode(const std::string& line) {
  auto json = parse_bounded_json(line);
  if (!json.is_object()) return std::nullopt;
  try {
    SecondStart start;
    start.args = json.at("args").get<std::vector<std::string>>();
    start.cwd = json.at("cwd").get<std::string>();
    start.activation.token = json.at("token").get<std::string>();
    start.activation.timestamp = json.at("timestamp").get<std::uint32_t>();
    return start;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Takes the digits after "_TIME" in a startup id: "app-7_TIME81234" gives 81234. No match, or a
// number too large for stoul, gives 0.
std::uint32_t timestamp_of(const std::string& token) {
  static const std::regex time_part("_TIME([0-9]+)");
  std::smatch match;
  if (!std::regex_search(token, match, time_part)) return 0;
  try {
    return static_cast<std::uint32_t>(std::stoul(match[1].str()));
  } catch (...) {
    return 0;
  }
}

// Hands one later start over: runs on its own thread so that a slow or silent
// peer never holds up the main loop.
void serve_connection(int fd, std::function<void(const SecondStart&)> on_second) {
  // The detached thread holds its own copy of the callback, since the SingleInstance may be gone
  // before it ends.
  std::thread([fd, on_second = std::move(on_second)] {
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (same_user(fd)) {
      if (auto line = read_line(fd)) {
        if (auto start = decode(*line)) {
          // Answered before the callback runs, so the other copy can end without waiting for the
          // main loop.
          write_all(fd, "ok\n");
          post_to_main([on_second, start = std::move(*start)] { on_second(start); });
        }
      }
    }
    ::close(fd);
  }).detach();
}

}  // namespace

std::filesystem::path instance_dir(const std::string& app_id) {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    return std::filesystem::path(runtime) / app_id;
  }
  return std::filesystem::path("/tmp") / (app_id + "-" + std::to_string(::getuid()));
}

SecondStart describe_this_start(int argc, char** argv) {
  SecondStart start;
  for (int i = 0; i < argc; ++i) start.args.emplace_back(argv[i]);
  std::error_code error;
  start.cwd = std::filesystem::current_path(error).string();
  for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    if (const char* token = g_getenv(name); token != nullptr && token[0] != '\0') {
      start.activation.token = token;
      start.activation.timestamp = timestamp_of(token);
      break;
    }
  }
  return start;
}

SingleInstance::~SingleInstance() {
  // Removed first, because the source holds a raw pointer to this object and watches the
  // descriptor closed next.
  if (source_id_ != 0) g_source_remove(source_id_);
  if (socket_fd_ >= 0) ::close(socket_fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

SingleInstance::Outcome SingleInstance::acquire(const SecondStart& self) {
  dir_ = instance_dir(app_id_);
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST)
    return Failed{os_error("cannot create " + dir_.string(), errno)};
  struct stat info {};
  // lstat does not follow links, so a symbolic link at this path fails the folder test below.
  if (::lstat(dir_.c_str(), &info) != 0) return Failed{os_error(dir_.string(), errno)};
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return Failed{dir_.string() + " is not a folder of this user"};
  if ((info.st_mode & 077) != 0 && ::chmod(dir_.c_str(), 0700) != 0)
    return Failed{os_error(dir_.string(), errno)};

  auto lock_path = dir_ / "instance.lock";
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return Failed{os_error(lock_path.string(), errno)};
  // The lock lasts while lock_fd_ stays open, and the kernel drops it when the process dies, so a
  // leftover file blocks nobody.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Primary{};
  if (errno != EWOULDBLOCK) return Failed{os_error(lock_path.string(), errno)};
  ::close(lock_fd_);
  lock_fd_ = -1;

  // Another copy holds the lock; it may not be listening yet.
  sockaddr_un address{};
  if (!fill_address(dir_ / "instance.sock", address)) return Failed{"socket path too long"};
  std::string message = encode(self);
  // 100 tries with 50 ms between them give the other copy about 5 seconds to start listening; a
  // try that connects may also wait 5 seconds for the reply.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed{os_error("socket", errno)};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      bool delivered = write_all(fd, message) && read_line(fd).value_or("") == "ok";
      ::close(fd);
      if (delivered) return HandedOver{};
    } else {
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Failed{"another copy is running but does not answer"};
}

// Call after acquire() has returned Primary: dir_ is set there, and holding the lock is what
// allows a socket file found at the path to be removed.
void SingleInstance::listen(std::function<void(const SecondStart&)> on_second) {
  on_second_ = std::move(on_second);
  auto socket_path = dir_ / "instance.sock";
  sockaddr_un address{};
  if (!fill_address(socket_path, address)) return;
  ::unlink(socket_path.c_str());  // left behind by a copy that was killed
  socket_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_fd_ < 0) return;
  if (::bind(socket_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_fd_, 8) != 0) {
    g_printerr("tessalock: later starts cannot reach this copy: %s\n", std::strerror(errno));
    ::close(socket_fd_);
    socket_fd_ = -1;
    return;
  }
  source_id_ = g_unix_fd_add(
      socket_fd_, G_IO_IN,
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<SingleInstance*>(data);
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) serve_connection(client, self->on_second_);
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace tessalock::shell
