#include "lib/application_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace tessalock {
namespace {

constexpr int kStartFailed = 101;

int could_not_start(const std::string& reason) {
  std::fprintf(stderr, "Tessalock could not start: %s\n", reason.c_str());
  return kStartFailed;
}

}  // namespace

std::filesystem::path application_library_beside(const std::filesystem::path& executable,
                                                 const char* library_name) {
  return executable.parent_path() / library_name;
}

int run_application_library(int argc, char** argv) {
  // The kernel's record of the running file, links resolved: neither the
  // command line nor the environment can point the process elsewhere.
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return could_not_start("its own executable cannot be found: " + error.message());
  auto library = application_library_beside(executable, TESSALOCK_APPLICATION_LIBRARY);
  // An absolute path: the loader opens that file and searches nowhere else.
  // Global, as if linked: toolkit modules loaded later find their libraries.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) return could_not_start(::dlerror());
  auto* entry = reinterpret_cast<ApplicationEntry*>(::dlsym(handle, kApplicationEntryName));
  if (entry == nullptr) return could_not_start(::dlerror());
  return entry(argc, argv);
}

}  // namespace tessalock
