/*
 * Asks the kernel for the peer's credentials and compares user ids, treating a failed or short
 * answer as a mismatch.
 */
#include "native/peer_user.h"

#include <sys/socket.h>
#include <unistd.h>

namespace tessalock::native {

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  if (size < sizeof credentials) return false;
  return credentials.uid == ::geteuid();
}

}  // namespace tessalock::native
