// The application mode lives in a shared library beside the executable, which
// loads it only to run as the application: the host mode then maps none of
// the toolkit, web view or desktop-service libraries.
#pragma once

#include <filesystem>

namespace tessalock {

// The one function the application library exports.
using ApplicationEntry = int(int argc, char** argv);
inline constexpr const char* kApplicationEntryName = "tessalock_run_application";

// The application library of the executable at `executable`: the file of
// `library_name` in the same folder.
std::filesystem::path application_library_beside(const std::filesystem::path& executable,
                                                 const char* library_name);

// Loads the application library beside this process's own executable and runs
// the application mode; 101 with a line on standard error when it cannot.
int run_application_library(int argc, char** argv);

}  // namespace tessalock
