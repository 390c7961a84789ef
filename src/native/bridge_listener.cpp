#include "native/bridge_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "lib/outcome.h"
#include "native/bridge_path.h"
#include "native/fd.h"

namespace tessalock::native {
namespace {

// The listening socket; dropping it closes the socket and removes its file.
class SocketGuard {
 public:
  SocketGuard(Fd socket, std::filesystem::path path)
      : socket_(std::move(socket)), path_(std::move(path)) {}
  SocketGuard(SocketGuard&&) = default;
  ~SocketGuard() {
    if (socket_) ::unlink(path_.c_str());
  }
  int get() const { return socket_.get(); }

 private:
  Fd socket_;
  std::filesystem::path path_;
};

// Creates the socket's folder when missing and makes it private. A folder
// reached through a symbolic link or owned by someone else is refused: its
// owner could read or replace what the application puts there.
Outcome<std::monostate> prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return os_failure(error.value());
  Fd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!handle || ::fstat(handle.get(), &status) != 0) return os_failure();
  if (status.st_uid != ::geteuid())
    return Failure{"the folder " + folder.string() + " belongs to another user"};
  if (::fchmod(handle.get(), 0700) != 0) return os_failure();
  return std::monostate{};
}

// Binds and listens at `path`.
Outcome<SocketGuard> bind_socket(const std::filesystem::path& path) {
  auto local = local_socket_address(path);
  if (!local)
    return Failure{"the socket path " + path.string() + " is longer than " +
                   std::to_string(kSocketPathLimit) + " bytes"};
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return os_failure();
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local->address), local->length) != 0)
    return os_failure();
  SocketGuard guard(std::move(socket), path);
  // The system caps the backlog at the largest it allows.
  if (::listen(guard.get(), std::numeric_limits<int>::max()) != 0) return os_failure();
  return guard;
}

void run_bridge_connection(std::shared_ptr<const BridgeContext> context, Fd connection) {
  handle_bridge_connection(*context, std::move(connection));
}

// Accepts connections for the life of the process, each served on a detached
// thread of its own.
void serve_extension_bridge(SocketGuard listener, std::shared_ptr<const BridgeContext> context) {
  for (;;) {
    sockaddr_un peer{};
    socklen_t size = sizeof peer;
    Fd connection(
        ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC));
    if (!connection) {
      // Out of descriptors or memory: give the system a moment instead of spinning.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (peer.sun_family != AF_UNIX) continue;
    try {
      std::thread(run_bridge_connection, context, std::move(connection)).detach();
    } catch (const std::system_error& error) {
      std::fprintf(stderr, "tessalock: the browser extension bridge stopped: %s\n", error.what());
      return;
    }
  }
}

}  // namespace

Outcome<std::monostate> open_bridge_listener_at(const std::filesystem::path& path,
                                                std::shared_ptr<const BridgeContext> context) {
  if (auto folder = prepare_private_folder(path.parent_path()); failed(folder)) return folder;
  ::unlink(path.c_str());
  auto bound = bind_socket(path);
  if (failed(bound)) return bound.failure();
  try {
    std::thread(serve_extension_bridge, std::move(bound.value()), std::move(context)).detach();
  } catch (const std::system_error& error) {
    return Failure{error.what()};
  }
  return std::monostate{};
}

Outcome<std::monostate> open_bridge_listener(EmitAsk emit,
                                             std::shared_ptr<PendingAnswers> pending) {
  auto context = std::make_shared<const BridgeContext>(
      BridgeContext{std::move(emit), std::move(pending), kAnswerWait});
  return open_bridge_listener_at(bridge_socket_path(), std::move(context));
}

}  // namespace tessalock::native
