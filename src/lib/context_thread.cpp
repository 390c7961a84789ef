/*
 * Runs the context builder on a thread of its own and waits for it, passing the result back
 * through a Job on the waiting caller's stack.
 */
#include "lib/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace tessalock {
namespace {

constexpr std::size_t kStackSize = 8 * 1024 * 1024;

struct Job {
  std::optional<Outcome<context::Context>> built;
};

void* build(void* data) {
  auto* job = static_cast<Job*>(data);
  // The generated code throws only when it is itself wrong.
  try {
    // An exception that left a thread's start routine would end the process, so it is turned into
    // a Failure here.
    job->built = context::build_context();
  } catch (const std::exception& error) {
    job->built =
        Failure{std::string("tessalock: the generated context failed during its creation: ") +
                error.what()};
  }
  return nullptr;
}

}  // namespace

Outcome<context::Context> build_context_on_thread() {
  Job job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return Failure{"unable to create thread with 8MiB stack: " + std::string(std::strerror(error)) +
                   " (os error " + std::to_string(error) + ")"};
  // The join must come before `built` is read: it keeps `job` alive while the thread writes and
  // makes the write visible. By then `build` has stored either a context or a Failure.
  pthread_join(thread, nullptr);
  return std::move(*job.built);
}

}  // namespace tessalock
