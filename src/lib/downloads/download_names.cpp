#include "lib/downloads/download_names.h"

namespace tessalock::downloads {
namespace {

// At most `limit` bytes of valid UTF-8 text, never ending inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The stem, cut to leave room for what follows it, then what follows it. An
// extension that leaves no room for the stem's first character is cut along
// with the stem instead.
std::string joined(const SplitName& name, std::string_view middle, std::size_t limit) {
  if (name.extension.size() + middle.size() < limit) {
    const auto stem = utf8_prefix(name.stem, limit - middle.size() - name.extension.size());
    if (!stem.empty()) return std::string(stem) + std::string(middle) + std::string(name.extension);
  }
  const std::string whole = std::string(name.stem) + std::string(name.extension);
  return std::string(utf8_prefix(whole, limit - middle.size())) + std::string(middle);
}

}  // namespace

SplitName split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string fitting_name(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return std::string(name);
  return joined(split_name(name), {}, limit);
}

std::string numbered_name(const SplitName& name, unsigned long counter, std::size_t limit) {
  return joined(name, " (" + std::to_string(counter) + ")", limit);
}

}  // namespace tessalock::downloads
