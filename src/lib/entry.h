// The process entry: decides between the two process modes.
#pragma once

#include <string_view>

#include "settings/build_settings.h"

namespace tessalock {

// Whether a browser started this process as the extension's messaging host
// with this argument.
bool is_host_argument(std::string_view argument);

// Runs the process and answers its exit status.
int run(int argc, char** argv);

}  // namespace tessalock
