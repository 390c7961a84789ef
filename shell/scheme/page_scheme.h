// Serves the embedded web files to the windows' web views.
#pragma once

#include <string>
#include <string_view>

#include "context.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace tessalock::shell {

// Registers the page scheme on the context and marks it secure, so that the
// pages are secure contexts. Every file is served under the app's
// content-security policy.
void register_page_scheme(WebKitWebContext* web_context, const context::Context& context);

// The embedded-file path that an address path asks for: "/" is the main page.
std::string embedded_path_for(std::string_view uri_path);

}  // namespace tessalock::shell
