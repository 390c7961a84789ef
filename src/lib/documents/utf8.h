// UTF-8 checks and repair for names and paths that reach the web side as text.
#pragma once

#include <string>
#include <string_view>

namespace tessalock::documents {

bool is_valid_utf8(std::string_view bytes);

// Replaces each ill-formed sequence (its maximal subpart) by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Strips characters with the Unicode White_Space property from both ends of
// valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace tessalock::documents
