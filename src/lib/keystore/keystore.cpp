#include "lib/keystore/keystore.h"

#include <future>
#include <system_error>
#include <thread>

#include "lib/keystore/secret_service_keychain.h"

namespace tessalock::keystore {
namespace {

constexpr const char* no_answer = "the keystore did not answer";

// Runs `operation` on a detached thread that owns everything it uses, and
// waits for its result until `bound` has passed on the monotonic clock. A
// thread that ends without a result counts as no answer too.
template <class T, class Operation>
Outcome<T> run_bounded(Operation operation, std::chrono::steady_clock::duration bound) {
  std::promise<Outcome<T>> promise;
  std::future<Outcome<T>> result = promise.get_future();
  try {
    std::thread([promise = std::move(promise), operation = std::move(operation)]() mutable {
      try {
        promise.set_value(operation());
      } catch (...) {
        // The promise breaks, and the waiting command reports no answer.
      }
    }).detach();
  } catch (const std::system_error& error) {
    return Failure{error.what()};
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  if (result.wait_until(deadline) != std::future_status::ready) return Failure{no_answer};
  try {
    return result.get();
  } catch (const std::future_error&) {
    return Failure{no_answer};
  }
}

const Keystore& secret_service_keystore() {
  static const Keystore keystore(std::make_shared<SecretServiceKeychain>());
  return keystore;
}

}  // namespace

Outcome<nlohmann::json> Keystore::get() const {
  const auto read = run_bounded<std::optional<std::string>>(
      [keychain = keychain_] { return keychain->read(); }, bound_);
  if (failed(read)) return std::get<Failure>(read);
  const auto& secret = std::get<std::optional<std::string>>(read);
  return secret ? nlohmann::json(*secret) : nlohmann::json(nullptr);
}

Outcome<std::monostate> Keystore::set(std::string value) const {
  return run_bounded<std::monostate>(
      [keychain = keychain_, value = std::move(value)] { return keychain->write(value); }, bound_);
}

Outcome<std::monostate> Keystore::remove() const {
  return run_bounded<std::monostate>([keychain = keychain_] { return keychain->erase(); }, bound_);
}

Outcome<nlohmann::json> keystore_get() { return secret_service_keystore().get(); }

Outcome<std::monostate> keystore_set(std::string value) {
  return secret_service_keystore().set(std::move(value));
}

Outcome<std::monostate> keystore_remove() { return secret_service_keystore().remove(); }

}  // namespace tessalock::keystore
