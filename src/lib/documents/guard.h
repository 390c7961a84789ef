// The one gate for every path the web side hands to the read-side document
// commands: a file that save_download wrote, or a file inside a temporary
// document folder. Everything is judged after resolving links and "..".
#pragma once

#include <filesystem>
#include <string_view>

#include "lib/documents/saved_documents.h"
#include "lib/outcome.h"

namespace tessalock::documents {

struct AdmittedDocument {
  std::filesystem::path path;  // canonical
  bool temporary;              // false for a saved download
};

// "not_allowed", or the file error of resolving the path (a missing file
// answers the system's no-such-file text).
[[nodiscard]] Outcome<AdmittedDocument> check_document(std::string_view path,
                                                       const SavedDocuments& saved);

}  // namespace tessalock::documents
