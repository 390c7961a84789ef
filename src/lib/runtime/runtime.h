// Where asynchronous commands run: tasks on a few worker threads, and work
// that may wait long (a keyring prompt, the companion editor, file I/O) on
// threads of its own, so that it never holds a worker.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "lib/outcome.h"
#include "runtime/thread_pool.h"

namespace tessalock {

class Runtime {
 public:
  static constexpr std::size_t kWorkers = 4;

  Runtime() : workers_(kWorkers) {}
  ~Runtime() { shut_down(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Queues `task` for a worker; false once shut down (the task is dropped).
  bool spawn(std::function<void()> task) { return workers_.submit(std::move(task)); }

  // Starts `job` on a thread of its own; false once shut down. The thread is
  // not waited for at shutdown, so `job` must own everything it uses and
  // never reach the App.
  bool spawn_blocking(std::function<void()> job);

  // Takes no more jobs, drops the queued tasks (their calls are rejected as
  // they are destroyed) and waits for the running ones. Called before the
  // App goes, since tasks reach its managed states.
  void shut_down() {
    closed_ = true;
    workers_.close();
  }

 private:
  std::atomic<bool> closed_{false};
  ThreadPool workers_;
};

// Runs `work`, answering an exception with the description of that failure.
template <class T>
Outcome<T> run_guarded(const std::function<Outcome<T>()>& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return Failure{std::string("the blocking task failed: ") + error.what()};
  } catch (...) {
    return Failure{"the blocking task failed"};
  }
}

}  // namespace tessalock
