// The objects that the crash writer stores, one per step: a test can tell
// from a surviving file whether it is exactly one of them.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tessalock::store {

inline nlohmann::json::object_t crash_object(std::int64_t step) {
  // Sizes from 1 to 64 KiB, so that writes take long enough to be caught.
  std::string payload(static_cast<size_t>((step % 64 + 1) * 1024),
                      static_cast<char>('a' + step % 26));
  return {
      {"step", step}, {"payload", payload}, {"nested", {{"z", step * 3}, {"a", step % 2 == 0}}}};
}

}  // namespace tessalock::store
