#pragma once

#include <optional>
#include <string>

#include "app/app.h"

namespace tessalock {

// Runs once on the main thread when both windows exist: the state store and
// the managed states, the browser manifests when the extension switch is on,
// the extension listener, the quick-search shortcut and the tray. Optional
// steps report a failure on standard error and setup goes on; an error
// answered here ends the process.
std::optional<std::string> setup_app(shell::App& app);

}  // namespace tessalock
