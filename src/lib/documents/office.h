// The companion document program ("office"), found afresh on every call.
#pragma once

#include <optional>
#include <string>

namespace tessalock::documents {

// TESSALOCK_OFFICE when it names a regular file (links followed), as given;
// otherwise the first "office" along PATH that is a regular file (an empty
// PATH entry means the working folder). The execute bit is not looked at.
std::optional<std::string> find_office();

// The plumewick_available command: whether a companion program is found.
bool plumewick_available();

}  // namespace tessalock::documents
