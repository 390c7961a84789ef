// The keystore commands: each keychain operation runs on a thread of its own
// and the command waits for it only so long. An operation that overruns (a
// locked keyring waiting for the user, a hung service) keeps running and
// still takes effect; the command has answered "the keystore did not answer".
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/keystore/keychain.h"

namespace tessalock::keystore {

inline constexpr std::chrono::seconds keychain_wait{60};

class Keystore {
 public:
  explicit Keystore(std::shared_ptr<Keychain> keychain,
                    std::chrono::steady_clock::duration bound = keychain_wait)
      : keychain_(std::move(keychain)), bound_(bound) {}

  // The stored string, or null when no item exists.
  [[nodiscard]] Outcome<nlohmann::json> get() const;
  [[nodiscard]] Outcome<std::monostate> set(std::string value) const;
  // Null also when no item exists.
  [[nodiscard]] Outcome<std::monostate> remove() const;

 private:
  std::shared_ptr<Keychain> keychain_;
  std::chrono::steady_clock::duration bound_;
};

// The commands, on the Secret Service with the 60-second bound. Blocking:
// each holds its calling thread for at most the bound.
[[nodiscard]] Outcome<nlohmann::json> keystore_get();
[[nodiscard]] Outcome<std::monostate> keystore_set(std::string value);
[[nodiscard]] Outcome<std::monostate> keystore_remove();

}  // namespace tessalock::keystore
