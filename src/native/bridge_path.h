// Where the application listens for the browser extension's relay. Both
// processes compute the path from their own environment by the same rule.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessalock::native {

// The native-messaging host's name: the manifests' name and file stem, and
// the socket folder's name.
inline constexpr std::string_view kHostName = "tessalock_desktop_bridge";

// XDG_RUNTIME_DIR as it is (also when empty); otherwise the temporary folder
// joined with "tessalock-" and the user's name. Then the host name and
// "native.sock".
std::filesystem::path bridge_socket_path();

// The longest path a local socket address holds: the whole path field, which
// need not end with a zero byte.
inline constexpr std::size_t kSocketPathLimit = sizeof(sockaddr_un::sun_path);

struct LocalAddress {
  sockaddr_un address;
  socklen_t length;
};

// The socket address of a path, or nothing when the path holds a zero byte or
// is longer than kSocketPathLimit bytes.
std::optional<LocalAddress> local_socket_address(const std::filesystem::path& path);

}  // namespace tessalock::native
