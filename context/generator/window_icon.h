// The default window icon, decoded from its PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tessalock::context::generator {

inline constexpr int window_icon_side = 32;

// The image's RGBA pixels, row by row: 32 x 32 x 4 = 4,096 bytes.
// Throws std::runtime_error unless the file is a 32 x 32 picture.
std::vector<std::uint8_t> read_window_icon(const std::filesystem::path& file);

}  // namespace tessalock::context::generator
