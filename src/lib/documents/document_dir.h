// Where the temporary document folders are made.
#pragma once

#include <filesystem>

namespace tessalock::documents {

// XDG_RUNTIME_DIR when it names an existing folder (as given), otherwise
// TMPDIR when set and not empty, otherwise /tmp. Read afresh on every call.
std::filesystem::path document_dir();

}  // namespace tessalock::documents
