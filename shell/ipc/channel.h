// The command channel: pages call commands with a POST to
// ipc://localhost/<key>. The calling web view, never the page, tells which
// window calls; the capability check runs before anything else.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace tessalock::shell {

class App;

inline constexpr const char* kCommandScheme = "ipc";

void register_command_channel(WebKitWebContext* web_context, App& app);

}  // namespace tessalock::shell
