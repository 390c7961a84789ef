// What the pages' HTTP client lets a page send and read, and what a request
// keeps when it is redirected. Header names are compared in lower case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessalock::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// False for the fetch standard's forbidden request headers: those the client
// sets itself (Host, Content-Length, Cookie, ...), any "proxy-" or "sec-"
// header, and method overrides that name a forbidden method.
bool page_may_set(std::string_view name, std::string_view value);

// False for the response's cookies: the session cookie is HttpOnly for a reason.
bool page_may_read(std::string_view name);

// Same scheme, host and port (the scheme's default when none is given).
// Unparsable addresses are never the same origin.
bool same_origin(std::string_view from, std::string_view to);

// Before following a redirect from `from` to `to`: credentials never travel
// to another origin, and a request that became a GET loses its body's headers.
void headers_for_redirect(HeaderList& headers, std::string_view from, std::string_view to,
                          bool became_get);

}  // namespace tessalock::shell
