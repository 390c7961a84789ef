// The one keychain item of the application: its device-unlock secret.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "lib/outcome.h"

namespace tessalock::keystore {

// Blocking operations on the item; they may take any time (a locked keyring
// can wait for the user indefinitely) and are called from threads of their own.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // The secret, or nothing when no item exists.
  [[nodiscard]] virtual Outcome<std::optional<std::string>> read() = 0;
  // Creates the item or replaces its secret.
  [[nodiscard]] virtual Outcome<std::monostate> write(const std::string& secret) = 0;
  // Succeeds also when no item exists.
  [[nodiscard]] virtual Outcome<std::monostate> erase() = 0;
};

}  // namespace tessalock::keystore
