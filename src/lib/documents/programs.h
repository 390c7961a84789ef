// Starting other programs with an argument vector (never through a shell).
//
// Children get the application's environment, working folder and standard
// streams, the default SIGPIPE action (the application ignores SIGPIPE, which
// would otherwise survive exec), an empty signal mask, and none of the
// application's other file descriptors.
#pragma once

#include <sys/types.h>

#include <string>

#include "lib/outcome.h"

namespace tessalock::documents {

enum class Lookup { as_given, along_path };

// Starts `program` with `argument` as its only argument.
[[nodiscard]] Outcome<pid_t> start_program(const std::string& program, const std::string& argument,
                                           Lookup lookup);

// Waits until the child exits; true when it exited with status 0 (a signal
// or a non-zero code is false).
[[nodiscard]] Outcome<bool> wait_for_success(pid_t child);

// Lets the child run on; it is reaped when it exits, so no zombie stays.
void reap_when_done(pid_t child);

}  // namespace tessalock::documents
