#pragma once

#include "ipc/invocation.h"

namespace tessalock::shell {

class App;

// Hands a permitted call to whoever serves its key: the shell's own commands
// ("core:"), a plugin ("plugin:<name>|"), or the application's handler. A
// call nobody handles is rejected as an unknown command.
void dispatch(App& app, Invocation invocation);

}  // namespace tessalock::shell
