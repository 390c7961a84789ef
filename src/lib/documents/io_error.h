// File and process errors as the web side sees them.
#pragma once

#include <string_view>
#include <system_error>

#include "lib/outcome.h"

namespace tessalock::documents {

// The system's description and " (os error N)"; errors of other kinds keep
// their own message.
Failure io_failure(const std::error_code& error);

// Paths come from the web side as text: an embedded NUL would silently cut
// the path short in every system call, so such a path is refused up front.
bool has_nul(std::string_view path);
Failure nul_failure();

}  // namespace tessalock::documents
