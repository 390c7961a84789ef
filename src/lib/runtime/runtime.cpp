#include "runtime/runtime.h"

#include <system_error>
#include <thread>

namespace tessalock {

bool Runtime::spawn_blocking(std::function<void()> job) {
  if (closed_) return false;
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the call is refused like after shutdown
  }
  return true;
}

}  // namespace tessalock
