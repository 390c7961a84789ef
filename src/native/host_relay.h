#pragma once

namespace tessalock::native {

// The host mode: relays one message between the browser and the running
// application, and answers the process's exit status.
int run_native_messaging_host();

}  // namespace tessalock::native
