// The type_into_previous command: types a value into the previously active
// application on the quick window's behalf.
#pragma once

#include <string_view>
#include <variant>

#include "lib/outcome.h"
#include "typing/previous.h"

namespace tessalock::typing {

// Answers "no_typing" at once and leaves the windows alone: no window is
// recorded and no keystrokes can be produced here.
[[nodiscard]] Outcome<std::monostate> type_into_previous(Previous& previous,
                                                         std::string_view value);

}  // namespace tessalock::typing
