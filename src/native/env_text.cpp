/*
 * Reads environment variables as checked UTF-8 and returns a copy, so later changes to the
 * environment do not affect the result.
 */
#include "native/env_text.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace tessalock::native {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  if (!g_utf8_validate_len(value, std::strlen(value), nullptr)) return std::nullopt;
  return std::string(value);
}

}  // namespace tessalock::native
