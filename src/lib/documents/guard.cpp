/*
 * Decides whether a path from outside may be used, working on its canonical form. A saved download
 * is admitted wherever it lies; any other file must lie below the document folder and directly
 * inside a folder with the temporary prefix.
 */
#include "lib/documents/guard.h"

#include <algorithm>
#include <cstdlib>

#include "lib/documents/document_dir.h"
#include "lib/documents/io_error.h"
#include "lib/documents/utf8.h"

namespace tessalock::documents {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view folder_prefix = "tessalock-doc-";

// Strictly below `folder`, compared component by component.
bool lies_inside(const fs::path& path, const fs::path& folder) {
  // Comparing components keeps "/run/user/10001/x" out of "/run/user/1000", which a plain text
  // prefix would let in.
  const auto [folder_end, path_at] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && path_at != path.end();
}

bool in_temporary_folder(const fs::path& path) {
  // Only the direct parent counts: "tessalock-doc-1-2/a.txt" passes, "tessalock-doc-1-2/sub/a.txt"
  // does not.
  const std::string name = path.parent_path().filename().native();
  return is_valid_utf8(name) && name.starts_with(folder_prefix);
}

// The system's realpath: it also answers the no-such-file error for an empty path.
Outcome<fs::path> resolve(const fs::path& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return os_failure();
  fs::path canonical = resolved;
  free(resolved);
  return canonical;
}

}  // namespace

Outcome<AdmittedDocument> check_document(std::string_view path, const SavedDocuments& saved) {
  // Must precede `resolve`, which would see only the part before the NUL.
  if (has_nul(path)) return nul_failure();
  const auto canonical = resolve(fs::path(path));
  if (failed(canonical)) return std::get<Failure>(canonical);
  const fs::path& resolved = std::get<fs::path>(canonical);
  if (saved.contains(resolved)) return AdmittedDocument{resolved, false};
  // The document folder may itself be reached through a link, so it is resolved too before the
  // comparison with a canonical path.
  const auto folder = resolve(document_dir());
  if (failed(folder)) return std::get<Failure>(folder);
  if (lies_inside(resolved, std::get<fs::path>(folder)) && in_temporary_folder(resolved))
    return AdmittedDocument{resolved, true};
  return Failure{"not_allowed"};
}

}  // namespace tessalock::documents
