// Settings fixed when the executable is built, shared by the host mode, the
// application and the browser manifests.
#pragma once

#include <string_view>

namespace tessalock {

// The origin prefix of Chromium extensions, as browsers pass it to a host.
inline constexpr std::string_view kChromiumOriginPrefix = "chrome-extension://";

// The browser extension's Firefox add-on identifier.
std::string_view firefox_extension_id();

}  // namespace tessalock
