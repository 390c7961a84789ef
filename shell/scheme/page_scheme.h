// Serves the embedded web files to the windows' web views.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace tessalock::shell {

// Registers the page scheme on the context and marks it secure, so that the
// pages are secure contexts.
void register_page_scheme(WebKitWebContext* web_context);

// The embedded-file path that an address path asks for: "/" is the main page.
std::string embedded_path_for(std::string_view uri_path);

}  // namespace tessalock::shell
