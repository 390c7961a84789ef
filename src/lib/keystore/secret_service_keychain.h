// The keychain item in the desktop's Secret Service (through libsecret):
// service "tessalock_desktop_bridge", account "device-unlock", stored in the
// default collection.
#pragma once

#include "lib/keystore/keychain.h"

namespace tessalock::keystore {

class SecretServiceKeychain final : public Keychain {
 public:
  [[nodiscard]] Outcome<std::optional<std::string>> read() override;
  [[nodiscard]] Outcome<std::monostate> write(const std::string& secret) override;
  [[nodiscard]] Outcome<std::monostate> erase() override;
};

}  // namespace tessalock::keystore
