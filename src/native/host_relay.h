// The host mode: a browser starts this executable to pass one message from
// the browser extension to the running application and its answer back.
#pragma once

#include <filesystem>

namespace tessalock::native {

// Relays one message from standard input to the application's bridge socket
// and its answer to standard output; answers the process's exit status.
int run_native_messaging_host();

// The relay between any two descriptors and a socket path: 0 when an answer
// (the application's or the relay's own "closed") was written whole, 1 when no
// usable message came in or the answer could not be written.
int relay_native_message(int input, int output, const std::filesystem::path& socket_path);

}  // namespace tessalock::native
