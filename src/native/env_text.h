// Environment variables read as text.
#pragma once

#include <optional>
#include <string>

namespace tessalock::native {

// The variable's value when it is present and valid UTF-8 (an empty value
// included); nothing otherwise.
std::optional<std::string> env_text(const char* name);

}  // namespace tessalock::native
