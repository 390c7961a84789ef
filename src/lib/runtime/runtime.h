// Where asynchronous commands run: tasks on the worker threads, and their
// file, keychain and typing work on a separate pool for blocking work.
#pragma once

#include <exception>
#include <future>
#include <string>

#include "lib/outcome.h"
#include "runtime/thread_pool.h"

namespace tessalock {

class Runtime {
 public:
  Runtime() : workers_(4), blocking_(8) {}

  void spawn(std::function<void()> task) { workers_.submit(std::move(task)); }

  // Runs `work` on the blocking pool and waits for it. A job that throws is
  // answered with the description of that failure.
  template <class T>
  Outcome<T> run_blocking(std::function<Outcome<T>()> work) {
    auto job = std::make_shared<std::packaged_task<Outcome<T>()>>(std::move(work));
    auto result = job->get_future();
    blocking_.submit([job] { (*job)(); });
    try {
      return result.get();
    } catch (const std::exception& error) {
      return Failure{std::string("the blocking task failed: ") + error.what()};
    } catch (...) {
      return Failure{"the blocking task failed"};
    }
  }

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace tessalock
