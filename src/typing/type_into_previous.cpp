#include "typing/type_into_previous.h"

namespace tessalock::typing {

Outcome<std::monostate> type_into_previous(Previous& /*previous*/, std::string_view /*value*/) {
  // Nothing records the previous window (the record stays empty) and nothing
  // here produces keystrokes, so typing is never possible: answer at once and
  // leave the windows as they are.
  return Failure{"no_typing"};
}

}  // namespace tessalock::typing
