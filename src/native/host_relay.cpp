#include "native/host_relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "native/bridge_path.h"
#include "native/fd.h"
#include "native/peer_user.h"
#include "native/relay_framing.h"
#include "native/stream_io.h"

namespace tessalock::native {
namespace {

// A connection to the application's listener. A listener of another user is
// not the application: whoever can place a socket at the path must not
// receive the extension's messages.
Fd connect_to_application(const std::filesystem::path& socket_path) {
  auto local = local_socket_address(socket_path);
  if (!local) return {};
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return {};
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&local->address), local->length) !=
      0)
    return {};
  if (!peer_is_same_user(socket.get())) return {};
  return socket;
}

// The application's reply line, or a failure when it cannot be reached.
Outcome<std::string> ask_application(const std::filesystem::path& socket_path,
                                     const std::string& request_line) {
  Fd socket = connect_to_application(socket_path);
  if (!socket) return Failure{"the application is not listening"};
  if (auto sent = write_all(socket.get(), request_line); failed(sent)) return sent.failure();
  return read_line(socket.get());
}

}  // namespace

int relay_native_message(int input, int output, const std::filesystem::path& socket_path) {
  auto body = read_native_message(input);
  if (failed(body)) return 1;
  std::string answer(kClosedAnswer);
  if (auto request_line = bridge_request_line(body.value()); !failed(request_line)) {
    if (auto reply = ask_application(socket_path, request_line.value()); !failed(reply))
      answer = answer_of_reply(std::move(reply.value()));
  }
  return failed(write_native_message(output, answer)) ? 1 : 0;
}

int run_native_messaging_host() {
  return relay_native_message(STDIN_FILENO, STDOUT_FILENO, bridge_socket_path());
}

}  // namespace tessalock::native
