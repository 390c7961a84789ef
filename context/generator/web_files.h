// The web build's output, read and compressed for embedding.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessalock::context::generator {

struct WebFile {
  std::string path;        // relative to the output folder, beginning with "/"
  std::string compressed;  // the file as one Brotli stream
};

// Every regular file under the folder, recursively, sorted by path.
// Throws std::runtime_error.
std::vector<WebFile> read_web_files(const std::filesystem::path& folder);

}  // namespace tessalock::context::generator
