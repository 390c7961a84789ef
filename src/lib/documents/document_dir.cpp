/*
 * Tries the environment's folders in turn; the `error_code` form of the test lets a missing
 * XDG_RUNTIME_DIR fall through to the next choice instead of throwing.
 */
#include "lib/documents/document_dir.h"

#include <cstdlib>
#include <string_view>

namespace tessalock::documents {

std::filesystem::path document_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::error_code error;
    if (std::filesystem::is_directory(runtime, error)) return runtime;
  }
  if (const char* temporary = std::getenv("TMPDIR"); temporary && *temporary) return temporary;
  return "/tmp";
}

}  // namespace tessalock::documents
