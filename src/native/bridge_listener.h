// The application's end of the bridge: a local socket that only processes of
// the same user can use, served by a listener thread and one thread per
// connection.
#pragma once

#include <filesystem>
#include <memory>
#include <variant>

#include "lib/outcome.h"
#include "native/bridge_connection.h"
#include "native/pending_answers.h"

namespace tessalock::native {

// Binds the bridge socket at bridge_socket_path() and starts the listener
// thread, which runs for the rest of the process. A failure when the socket
// cannot be set up (the application then runs without the bridge).
[[nodiscard]] Outcome<std::monostate> open_bridge_listener(EmitAsk emit,
                                                           std::shared_ptr<PendingAnswers> pending);

// The same at a given path with a given context. The socket's folder is made
// private (mode 0700) and must belong to this user; a file left at the path
// by an earlier run is replaced.
[[nodiscard]] Outcome<std::monostate> open_bridge_listener_at(
    const std::filesystem::path& path, std::shared_ptr<const BridgeContext> context);

}  // namespace tessalock::native
