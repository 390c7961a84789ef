/*
 * Builds the Failures for file errors; values of the system and the generic category are both
 * errno numbers on POSIX, so either can go to `os_failure`.
 */
#include "lib/documents/io_error.h"

namespace tessalock::documents {

Failure io_failure(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return os_failure(error.value());
  return {error.message()};
}

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Failure nul_failure() { return {"file name contained an unexpected NUL byte"}; }

}  // namespace tessalock::documents
