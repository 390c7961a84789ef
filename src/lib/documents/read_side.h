// The document commands that take a path back from the web side. Each one
// passes the path through check_document first.
#pragma once

#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lib/documents/saved_documents.h"
#include "lib/outcome.h"

namespace tessalock::documents {

// The file's bytes, answered as a raw body.
[[nodiscard]] Outcome<Bytes> read_document(std::string_view path, const SavedDocuments& saved);

// [size in bytes, modification time in whole ms since the epoch (0 before it)].
[[nodiscard]] Outcome<nlohmann::json> stat_document(std::string_view path,
                                                    const SavedDocuments& saved);

// Zeroes the files directly in a temporary document's folder, then removes the
// folder; a saved download is left in place. Null once the path is admitted,
// whatever the wiping met.
[[nodiscard]] Outcome<std::monostate> discard_document(std::string_view path,
                                                       const SavedDocuments& saved);

}  // namespace tessalock::documents
