// The native-messaging manifests that let the browsers start this executable
// as the extension's host.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "lib/outcome.h"

namespace tessalock::native {

enum class BrowserFamily { firefox, chromium };

struct BrowserTarget {
  BrowserFamily family;
  std::filesystem::path root;             // present when the browser is installed
  std::filesystem::path manifest_folder;  // where the browser looks for hosts
};

// Firefox, Chrome, Chromium, Brave and Edge, in this order: Firefox under
// the home folder, the others under the configuration folder.
std::vector<BrowserTarget> browser_targets(const std::filesystem::path& home,
                                           const std::filesystem::path& config);

// The Chromium extension identifiers from TESSALOCK_EXTENSION_IDS: split at
// commas, each piece trimmed of white space, empty pieces skipped. Empty when
// the variable is absent or not valid text.
std::vector<std::string> extension_ids();

// The manifest file's text: two-space indented JSON with sorted keys, no
// final newline.
std::string host_manifest_text(BrowserFamily family, const std::string& executable,
                               const std::vector<std::string>& ids);

// on: writes the manifest of every installed browser (Chromium browsers only
// when there are extension identifiers) and answers the files written, in
// target order; stops at the first file that cannot be written. Off: removes
// the manifests wherever they are, ignoring failures, and answers no files.
[[nodiscard]] Outcome<std::vector<std::filesystem::path>> write_browser_manifests(bool on);

// The command `native_setup`: the manifests written or removed; null or the
// error's text.
[[nodiscard]] Outcome<std::monostate> native_setup(bool on);

}  // namespace tessalock::native
