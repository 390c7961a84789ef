// File names that the web side sends in request headers, made safe to use as
// one file name inside a folder of ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessalock::documents {

// A header value counts only when every byte is visible ASCII (0x20 to 0x7E)
// or a tab; anything else is treated as a missing header.
std::optional<std::string_view> usable_header(const std::optional<std::string>& value);

// Decodes %XX escapes (either case); a malformed escape stays as it is. The
// result is UTF-8 with each ill-formed sequence replaced by U+FFFD.
std::string percent_decode(std::string_view text);

// The "x-name" header made into a bare file name: decoded, cut to what
// follows the last slash or backslash, trimmed of white space and of leading
// full stops, each control character left (0x01 to 0x1F and 0x7F, a tab
// too) replaced by an underscore; `fallback` when nothing is left. A NUL
// stays, for the caller to refuse the name.
std::string clean_file_name(const std::optional<std::string>& x_name, std::string_view fallback);

}  // namespace tessalock::documents
