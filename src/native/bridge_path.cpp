/*
 * Derives the bridge socket's path from the environment and packs it into the address that bind
 * takes. Nothing here touches the disk, so creating the folder is left to the caller.
 */
#include "native/bridge_path.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/env_text.h"

namespace tessalock::native {
namespace {

std::filesystem::path temporary_folder() {
  if (auto tmpdir = env_text("TMPDIR")) return *tmpdir;
  return "/tmp";
}

std::string user_name() {
  if (auto user = env_text("USER")) return *user;
  if (auto user = env_text("USERNAME")) return *user;
  return "user";
}

std::filesystem::path base_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) return runtime;
  // The user's name keeps users who share /tmp apart, as in "/tmp/tessalock-user" when no name is
  // set.
  return temporary_folder() / ("tessalock-" + user_name());
}

}  // namespace

std::filesystem::path bridge_socket_path() { return base_folder() / kHostName / "native.sock"; }

std::optional<LocalAddress> local_socket_address(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.size() > kSocketPathLimit || text.find('\0') != std::string::npos) return std::nullopt;
  LocalAddress local{};
  local.address.sun_family = AF_UNIX;
  std::memcpy(local.address.sun_path, text.data(), text.size());
  // Counts only the path's own bytes, without a closing zero: on Linux a 51-byte path gives 2 + 51
  // = 53.
  local.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size());
  return local;
}

}  // namespace tessalock::native
