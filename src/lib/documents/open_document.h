// The open_document command: writes a document into a private temporary
// folder and opens it with the companion program or the desktop's default
// application.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/outcome.h"

namespace tessalock::documents {

// Blocking: waits for the companion program to exit. Answers
// {dir, path, app, changed} in that key order; errors "no_plumewick",
// "editor_failed" or a file or process error text.
[[nodiscard]] Outcome<nlohmann::ordered_json> open_document(
    std::string_view bytes, const std::optional<std::string>& x_with,
    const std::optional<std::string>& x_name);

}  // namespace tessalock::documents
