#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context.h"

namespace tessalock {

// Builds made for automation can point the pages at a service on this machine
// for one run, so that each end-to-end suite brings its own service:
// "--service-origin=http://127.0.0.1:PORT" (or localhost), only together with
// "--automation".

// The value of the option, when given.
std::optional<std::string> service_origin_option(int argc, char** argv);

// http to 127.0.0.1 or localhost with a port, and nothing else.
bool is_loopback_origin(std::string_view origin);

// Replaces the origin that the build gave the pages; false when the context
// has no origin script to replace.
bool use_service_origin(context::Context& context, const std::string& origin);

// The same for the breach range service of the health check:
// "--range-origin=http://127.0.0.1:PORT", also only with "--automation".
std::optional<std::string> range_origin_option(int argc, char** argv);
bool use_range_origin(context::Context& context, const std::string& origin);

}  // namespace tessalock
