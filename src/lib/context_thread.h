#pragma once

#include <optional>

#include "context.h"

namespace tessalock {

// Builds the generated context on a thread with an 8 MiB stack. On failure it
// reports on standard error and answers nothing; the process then ends with 101.
std::optional<context::Context> build_context_on_thread();

}  // namespace tessalock
