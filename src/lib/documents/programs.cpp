/*
 * Starts child programs with posix_spawn and collects their exit status. Every pid from
 * `start_program` should go to exactly one of `wait_for_success`, which blocks, or
 * `reap_when_done`, which does not; a child nobody waits for stays a zombie.
 */
#include "lib/documents/programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace tessalock::documents {
namespace {

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    // One set serves twice, and each setter copies it. It must still be empty here: with SIGPIPE
    // already added, the child would start with that signal blocked.
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    // Without these flags the mask and the default action set above would be ignored.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// A signal handler can interrupt waitpid while the child still runs, so EINTR means asking again.
pid_t wait_interrupted(pid_t child, int* status) {
  pid_t result;
  do result = waitpid(child, status, 0);
  while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace

Outcome<pid_t> start_program(const std::string& program, const std::string& argument,
                             Lookup lookup) {
  const SpawnSettings settings;
  // The argument vector needs writable characters, hence the copies; they have to live until the
  // spawn call returns.
  std::string program_copy = program, argument_copy = argument;
  char* arguments[] = {program_copy.data(), argument_copy.data(), nullptr};
  pid_t child = 0;
  const auto spawn = lookup == Lookup::along_path ? posix_spawnp : posix_spawn;
  const int error =
      spawn(&child, program.c_str(), settings.actions(), settings.attributes(), arguments, environ);
  // posix_spawn returns its error number directly, so that value is passed on and errno is not
  // consulted.
  if (error != 0) return os_failure(error);
  return child;
}

Outcome<bool> wait_for_success(pid_t child) {
  int status = 0;
  if (wait_interrupted(child, &status) == -1) return os_failure();
  // The exit code has meaning only after a normal exit, so WIFEXITED is tested first.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void reap_when_done(pid_t child) {
  try {
    std::thread([child] {
      int status;
      wait_interrupted(child, &status);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until the application exits.
  }
}

}  // namespace tessalock::documents
