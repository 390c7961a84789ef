// What the build-time generated source defines besides build_context().
#pragma once

#include <span>

#include "context.h"

namespace tessalock::context::generated {

// The embedded web files, sorted by path.
std::span<const EmbeddedFile> embedded_table();

}  // namespace tessalock::context::generated
