// The application library's only exported function, which the executable
// looks up by name once it has loaded the library.
#include <type_traits>

#include "lib/application_library.h"
#include "lib/assembly.h"

extern "C" __attribute__((visibility("default"))) int tessalock_run_application(int argc,
                                                                                char** argv) {
  return tessalock::run_application(argc, argv);
}

static_assert(std::is_same_v<decltype(tessalock_run_application), tessalock::ApplicationEntry>);
