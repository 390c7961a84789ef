// The save_download command: writes a download into the user's Downloads
// folder under a free name and records it as a saved document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/documents/saved_documents.h"
#include "lib/outcome.h"

namespace tessalock::downloads {

// Answers the written path (as built from HOME, not resolved) as a JSON
// string; errors "no_home" or a file error text.
[[nodiscard]] Outcome<nlohmann::json> save_download(documents::SavedDocuments& saved,
                                                    std::string_view bytes,
                                                    const std::optional<std::string>& x_name);

}  // namespace tessalock::downloads
