// Writes the generated source of the application context: one C++ file of
// data and straight-line construction, and one binary file with the bytes it
// embeds (the compressed web files and the window icon's pixels).
#pragma once

#include <filesystem>
#include <vector>

#include "context.h"
#include "web_files.h"

namespace tessalock::context::generator {

inline constexpr const char* generated_source_name = "context_data.cpp";
inline constexpr const char* generated_blob_name = "context_data.bin";

// Throws std::runtime_error.
void write_sources(const Context& context, const std::vector<WebFile>& files,
                   const std::filesystem::path& folder);

}  // namespace tessalock::context::generator
