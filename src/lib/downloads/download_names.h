// Names for saved downloads that do not clash with files already there and
// fit the file system's limit on the length of one name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessalock::downloads {

// The most bytes one name may take on the file systems the program runs on.
inline constexpr std::size_t max_name_bytes = 255;

struct SplitName {
  std::string_view stem;
  std::string_view extension;  // from the last full stop on, or empty
};

// A full stop counts only after the first character: ".env" has no extension.
SplitName split_name(std::string_view name);

// The name itself when it fits in `limit` bytes; else its stem cut short on a
// UTF-8 character boundary, keeping the extension (an extension too long to
// keep is cut as part of the name).
std::string fitting_name(std::string_view name, std::size_t limit = max_name_bytes);

// "stem (n).ext" for counter n, the stem cut short as above when it would not fit.
std::string numbered_name(const SplitName& name, unsigned long counter,
                          std::size_t limit = max_name_bytes);

}  // namespace tessalock::downloads
