#include "native/host_relay.h"

namespace tessalock::native {

// Until the bridge to the running application exists there is nobody to relay
// to: the browser gets no answer and sees the host fail.
int run_native_messaging_host() { return 1; }

}  // namespace tessalock::native
