#include "lib/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace tessalock {
namespace {

constexpr std::size_t kStackSize = 8 * 1024 * 1024;

struct Job {
  std::optional<context::Context> context;
};

void* build(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->context = context::build_context();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessalock: the generated context failed during its creation: %s\n",
                 error.what());
  }
  return nullptr;
}

}  // namespace

std::optional<context::Context> build_context_on_thread() {
  Job job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n",
                 std::strerror(error), error);
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

}  // namespace tessalock
