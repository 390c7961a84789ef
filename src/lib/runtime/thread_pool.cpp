/*
 * Runs queued jobs on worker threads that sleep on `ready_` until there is work or the pool stops;
 * `mutex_` guards the queue and the stop flag but is not held while a job runs, so a job may
 * submit another.
 */
#include "runtime/thread_pool.h"

namespace tessalock {

ThreadPool::ThreadPool(std::size_t threads) {
  // Threads start at once, so `threads_` must stay declared after the members they use.
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() { close(); }

bool ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void ThreadPool::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  ready_.notify_all();
  // Destroyed outside the lock: a dropped job may answer its call as it goes.
  dropped.clear();
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace tessalock
