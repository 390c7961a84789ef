// The window that was active before the quick-search window opened. Nothing
// in this build records one: the record is only ever cleared.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace tessalock::typing {

struct Previous {
  std::mutex lock;
  std::optional<std::uint64_t> window;
};

}  // namespace tessalock::typing
