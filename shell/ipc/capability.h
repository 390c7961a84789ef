// The check made before any command runs: may this window call this key, and
// for scoped keys, may the call reach this URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"

namespace tessalock::shell {

// Whether a request may enter the command channel at all: only POST calls
// whose Origin is the app's own pages. Nothing when admitted, else why not.
std::optional<std::string> refuse_request(const std::optional<std::string>& origin,
                                          std::string_view method);

// Nothing when allowed, else the refusal.
std::optional<std::string> check_capability(const context::Context& context, std::string_view key,
                                            std::string_view window);

// Whether a URL matches one of the patterns: "https://*" (any HTTPS URL) or
// "http://<host>:*" (plain HTTP to exactly that host, any port). The URL is
// parsed strictly; user information, a host that only begins with the
// allowed one and unparsable URLs never match.
bool url_in_scope(std::string_view url, const std::vector<std::string>& scope);

}  // namespace tessalock::shell
