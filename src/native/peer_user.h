// Who is at the other end of a local socket.
#pragma once

namespace tessalock::native {

// Whether the peer of a connected local socket runs as this process's
// effective user. False when the system cannot tell.
bool peer_is_same_user(int fd);

}  // namespace tessalock::native
