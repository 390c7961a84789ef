// Remote control of the windows by a WebDriver session, for end-to-end tests.
// Compiled in only when the build enables it; otherwise allowing it fails.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace tessalock::shell {

class App;

// True when this build carries the remote-control support.
bool automation_compiled_in();

void allow_automation(WebKitWebContext* web_context, App& app);

}  // namespace tessalock::shell
