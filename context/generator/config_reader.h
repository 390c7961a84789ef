// Reads the application configuration (config.json) into a Context.
#pragma once

#include <filesystem>

#include "context.h"

namespace tessalock::context::generator {

struct Config {
  Context context;  // everything but the window icon's pixels
  std::filesystem::path window_icon;
};

// Every setting is required and no unknown one is accepted, so that a typing
// mistake in the configuration fails the build. Throws std::runtime_error.
Config read_config(const std::filesystem::path& file);

}  // namespace tessalock::context::generator
