// Helpers shared by the bridge's tests: temporary folders, environment
// overrides, local-socket clients and processes of another user.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/outcome.h"

namespace tessalock::native::testing {

// The failure's text, or nothing on success.
template <class T>
std::optional<std::string> failure_of(const Outcome<T>& outcome) {
  if (!failed(outcome)) return std::nullopt;
  return outcome.failure().text;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bridge-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nothing, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }

 private:
  void apply(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};

inline sockaddr_un address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A connected client socket, or -1.
inline int connect_to(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = address_of(path);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes `text` to a socket or pipe until done or refused (the tests ignore
// the broken-pipe signal).
inline void send_text(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    ssize_t put = ::write(fd, text.data() + sent, text.size() - sent);
    if (put <= 0) return;
    sent += static_cast<std::size_t>(put);
  }
}

// Everything the peer sends until it closes.
inline std::string read_to_end(int fd) {
  std::string data;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

// Sends `request` to the socket at `path` and answers all that comes back, or
// nothing when the connection cannot be made.
inline std::optional<std::string> exchange(const std::filesystem::path& path,
                                           const std::string& request) {
  int fd = connect_to(path);
  if (fd < 0) return std::nullopt;
  send_text(fd, request);
  ::shutdown(fd, SHUT_WR);
  std::string reply = read_to_end(fd);
  ::close(fd);
  return reply;
}

inline passwd* nobody() { return ::getpwnam("nobody"); }

// Runs `body` in a child process under the user nobody; answers the child's
// process id. The child ends with body's status.
inline pid_t fork_as_nobody(const std::function<int()>& body) {
  passwd* user = nobody();
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)
      ::_exit(99);
    ::_exit(body());
  }
  return child;
}

inline int wait_for(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tessalock::native::testing
