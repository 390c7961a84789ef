/*
 * Wraps a build-time macro in a function, so callers need not see it.
 */
#include "settings/build_settings.h"

namespace tessalock {

std::string_view firefox_extension_id() { return TESSALOCK_FIREFOX_EXTENSION_ID; }

}  // namespace tessalock
