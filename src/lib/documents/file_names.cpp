/*
 * Turns an untrusted header value into one plain file name. The header is first screened, then
 * decoded, and only the decoded text is cut and trimmed, because an escape can itself hold a slash
 * or a full stop.
 */
#include "lib/documents/file_names.h"

#include <algorithm>

#include "lib/documents/utf8.h"

namespace tessalock::documents {
namespace {

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string_view> usable_header(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const bool visible = std::all_of(value->begin(), value->end(), [](char byte) {
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
  if (!visible) return std::nullopt;
  // The view points into the caller's string, which must outlive it. An empty header passes the
  // test and gives an empty view.
  return std::string_view(*value);
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, "A", while "100%" and
    // "%4" stay as they are.
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = hex_value(text[at + 1]);
      const int low = hex_value(text[at + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        at += 2;
        continue;
      }
    }
    bytes.push_back(text[at]);
  }
  // Checked only once all bytes are joined, since one character may span several escapes, as in
  // "%C3%A9".
  return to_valid_utf8(bytes);
}

std::string clean_file_name(const std::optional<std::string>& x_name, std::string_view fallback) {
  // For example "%2e%2e%2Fa%5C..b.txt" decodes to "../a\..b.txt", is cut to "..b.txt" and ends as
  // "b.txt".
  std::string name = percent_decode(usable_header(x_name).value_or(""));
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string_view last = name;
  if (const auto slash = last.rfind('/'); slash != std::string_view::npos)
    last.remove_prefix(slash + 1);
  last = trim_white_space(last);
  // A name of full stops alone gives npos, which `min` turns into the full length, so the fallback
  // is used.
  last.remove_prefix(std::min(last.find_first_not_of('.'), last.size()));
  if (last.empty()) return std::string(fallback);
  // A line break or escape sequence in a name would reach file listings,
  // terminals and logs as it is.
  std::string clean(last);
  std::replace_if(
      clean.begin(), clean.end(),
      [](char byte) { return (byte > 0 && byte < 0x20) || byte == 0x7F; }, '_');
  return clean;
}

}  // namespace tessalock::documents
