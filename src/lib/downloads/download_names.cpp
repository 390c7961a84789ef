#include "lib/downloads/download_names.h"

namespace tessalock::downloads {

SplitName split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string numbered_name(const SplitName& name, unsigned long counter) {
  std::string numbered(name.stem);
  numbered += " (" + std::to_string(counter) + ")";
  numbered += name.extension;
  return numbered;
}

}  // namespace tessalock::downloads
