/*
 * Searches for the companion program through the environment, the configured path first and then
 * each PATH entry in order, and keeps no result between calls.
 */
#include "lib/documents/office.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tessalock::documents {
namespace {

bool names_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::string> find_office() {
  if (const char* configured = std::getenv("TESSALOCK_OFFICE");
      configured && names_regular_file(configured))
    return configured;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view entries = path;
  while (true) {
    const auto colon = entries.find(':');
    // With PATH "/a::/b" the candidates are "/a/office", "office" and "/b/office". For the last
    // entry `colon` is npos, so `substr` takes all that is left.
    const std::filesystem::path candidate =
        std::filesystem::path(entries.substr(0, colon)) / "office";
    if (names_regular_file(candidate)) return candidate.string();
    // Tested after the candidate, so that the last entry is tried as well.
    if (colon == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(colon + 1);
  }
}

bool plumewick_available() { return find_office().has_value(); }

}  // namespace tessalock::documents
