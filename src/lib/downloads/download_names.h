// Names for saved downloads that do not clash with files already there.
#pragma once

#include <string>
#include <string_view>

namespace tessalock::downloads {

struct SplitName {
  std::string_view stem;
  std::string_view extension;  // from the last full stop on, or empty
};

// A full stop counts only after the first character: ".env" has no extension.
SplitName split_name(std::string_view name);

// "stem (n).ext" for counter n.
std::string numbered_name(const SplitName& name, unsigned long counter);

}  // namespace tessalock::downloads
