#pragma once

#include <variant>

#include "context.h"
#include "lib/outcome.h"

namespace tessalock {

// Builds the generated context on a thread with an 8 MiB stack. The failure
// holds the line to report on standard error; the process then ends with 101.
[[nodiscard]] Outcome<context::Context> build_context_on_thread();

}  // namespace tessalock
