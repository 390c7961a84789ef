// The process entry: decides between the two process modes.
#pragma once

#include <string_view>

namespace tessalock {

inline constexpr std::string_view kChromiumOriginPrefix = "chrome-extension://";

// The browser extension's Firefox add-on identifier, a build setting.
std::string_view firefox_extension_id();

// Whether a browser started this process as the extension's messaging host
// with this argument.
bool is_host_argument(std::string_view argument);

// Runs the process and answers its exit status.
int run(int argc, char** argv);

}  // namespace tessalock
