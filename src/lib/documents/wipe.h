// Overwriting a temporary document folder before it goes.
#pragma once

#include <filesystem>

namespace tessalock::documents {

// Overwrites every regular file directly in `folder` with zeros (links are
// not followed, sub-folders not entered), then removes the folder with all it
// holds. Failures are skipped: it never fails.
void wipe_and_remove(const std::filesystem::path& folder);

}  // namespace tessalock::documents
