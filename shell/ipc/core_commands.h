#pragma once

#include "ipc/invocation.h"

namespace tessalock::shell {

class App;

// The shell's own commands ("core:<area>|<command>"): events between pages
// and window requests on the calling window. Keys that pages of this app
// never call are answered with a "not supported" rejection.
bool invoke_core_command(App& app, Invocation& invocation);

}  // namespace tessalock::shell
