// The executable's two modes as the system starts them: a relay started by a
// browser maps none of the application's libraries, and the application mode
// loads its library only from beside the executable.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

extern char** environ;

namespace tessalock::native {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Libraries of the toolkit, the web view and the desktop services, by the
// start of their file names, and the application library itself.
const std::vector<std::string> kApplicationLibraries = {
    "libgtk-3.so",          "libgdk-3.so",    "libwebkit2gtk-4.1.so",
    "libjavascriptcoregtk", "libsoup-3.0.so", "libayatana-appindicator3.so",
    "libkeybinder-3.0.so",  "libnotify.so",   "libsecret-1.so",
};

// The file names of the files mapped into a process.
std::vector<std::string> mapped_files(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    files.push_back(std::filesystem::path(line.substr(slash)).filename().string());
  }
  return files;
}

std::vector<std::string> loaded_of(const std::vector<std::string>& files,
                                   const std::vector<std::string>& libraries) {
  std::vector<std::string> found;
  for (const auto& library : libraries) {
    for (const auto& file : files) {
      if (file.starts_with(library)) {
        found.push_back(library);
        break;
      }
    }
  }
  return found;
}

// Whether the process sits in a read of its standard input: the first two
// fields of /proc/<pid>/syscall are the call's number and first argument.
bool reading_standard_input(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, descriptor;
  syscall >> number >> descriptor;
  return number == "0" && descriptor == "0x0";
}

struct ProgramRun {
  int status;
  std::string error_output;
};

// Runs `program` with `argument` (if any) and nothing on its standard input.
ProgramRun run_program(const std::string& program, const char* argument) {
  int err[2];
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  if (argument) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  pid_t child;
  EXPECT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  ProgramRun run{};
  run.error_output = testing::read_to_end(err[0]);
  ::close(err[0]);
  run.status = testing::wait_for(child);
  return run;
}

std::filesystem::path application_library() {
  return std::filesystem::path(TESSALOCK_BIN).parent_path() / TESSALOCK_APP_LIBRARY_NAME;
}

TEST(ProcessModesTest, ApplicationLibraryMapsThemAll) {
  // The names must match where the libraries are loaded, or the relay's check
  // below would pass for the wrong reason. Loaded in a child of its own.
  pid_t child = ::fork();
  if (child == 0) {
    if (::dlopen(application_library().c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) ::_exit(2);
    ::_exit(loaded_of(mapped_files(::getpid()), kApplicationLibraries) == kApplicationLibraries
                ? 0
                : 1);
  }
  EXPECT_EQ(testing::wait_for(child), 0);
}

TEST(ProcessModesTest, RelayWaitingForItsMessageMapsNoneOfTheApplicationsLibraries) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(TESSALOCK_BIN),
                  const_cast<char*>("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"),
                  nullptr};
  pid_t child;
  ASSERT_EQ(::posix_spawn(&child, TESSALOCK_BIN, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);

  // Bounded only so that a relay that never reads fails instead of hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!reading_standard_input(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(reading_standard_input(child));
  auto files = mapped_files(child);
  ::close(in[1]);  // no message: the relay ends with status 1

  EXPECT_EQ(testing::wait_for(child), 1);
  EXPECT_EQ(loaded_of(files, kApplicationLibraries), std::vector<std::string>{});
  EXPECT_EQ(loaded_of(files, {TESSALOCK_APP_LIBRARY_NAME}), std::vector<std::string>{});
  EXPECT_EQ(loaded_of(files, {"tessalock", "libc.so"}),
            (std::vector<std::string>{"tessalock", "libc.so"}));
}

TEST(ProcessModesTest, ApplicationLibraryIsLoadedOnlyFromBesideTheExecutable) {
  // A copy of the executable alone in a folder, with the real library's folder
  // offered to the loader's search path: the copy must not find it there.
  TempDir folder;
  auto copy = folder.path() / "tessalock";
  std::filesystem::copy_file(TESSALOCK_BIN, copy);
  auto built = std::filesystem::path(TESSALOCK_BIN).parent_path();
  ASSERT_TRUE(std::filesystem::exists(application_library()));
  ScopedEnv search("LD_LIBRARY_PATH", built.string());
  ScopedEnv display("DISPLAY", std::nullopt);

  ProgramRun run = run_program(copy.string(), nullptr);
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(run.error_output.starts_with("Tessalock could not start: ")) << run.error_output;
  EXPECT_NE(run.error_output.find((folder.path() / TESSALOCK_APP_LIBRARY_NAME).string()),
            std::string::npos)
      << run.error_output;
}

}  // namespace
}  // namespace tessalock::native
