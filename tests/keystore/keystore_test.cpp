/*
 * Checks the store that runs keychain operations under a time limit and turns their outcome into
 * JSON or a failure text. An in-memory keychain stands behind it and can be told to fail or to
 * block. The tests for late answers first hold the keychain, let the short bound run out and then
 * release it, so the operations finish after their callers have been answered.
 */
#include <gtest/gtest.h>

#include <future>

#include "lib/keystore/keystore.h"

namespace tessalock {
namespace {

using keystore::Keychain;
using keystore::Keystore;

// An in-memory keychain item whose operations can be held back until the
// test lets them go, like a keyring that waits for the user.
class MemoryKeychain final : public Keychain {
 public:
  Outcome<std::optional<std::string>> read() override {
    wait_if_held();
    if (error_) return Failure{*error_};
    std::lock_guard guard(lock_);
    return secret_;
  }
  Outcome<std::monostate> write(const std::string& secret) override {
    wait_if_held();
    if (error_) return Failure{*error_};
    std::lock_guard guard(lock_);
    secret_ = secret;
    // A promise can be set once, so each keychain object allows one successful write; a second
    // would throw. It is set after the secret is stored, so a waiting test sees the new value.
    done_.set_value();
    return std::monostate{};
  }
  Outcome<std::monostate> erase() override {
    wait_if_held();
    if (error_) return Failure{*error_};
    std::lock_guard guard(lock_);
    secret_.reset();
    return std::monostate{};
  }

  // Call this and fail_with before an operation starts, since neither flag is guarded by the lock.
  void hold() { held_ = true; }
  void release() { release_.set_value(); }
  void fail_with(std::string error) { error_ = std::move(error); }
  // Waits until a write has stored its secret.
  void wait_for_write() { done_.get_future().wait(); }

 private:
  // held_ stays true after the release, but the wait then returns at once, so later operations
  // pass freely.
  void wait_if_held() {
    if (held_) released_.wait();
  }

  std::mutex lock_;
  std::optional<std::string> secret_;
  std::optional<std::string> error_;
  bool held_ = false;
  std::promise<void> release_;
  // Shared, so that several held operations can wait for the one release. It is taken from
  // release_, which must therefore be declared first.
  std::shared_future<void> released_ = release_.get_future().share();
  std::promise<void> done_;
};

TEST(Keystore, RoundTrip) {
  const auto keychain = std::make_shared<MemoryKeychain>();
  const Keystore store(keychain);
  // An item that does not exist is a success holding JSON null, not a failure.
  EXPECT_EQ(std::get<nlohmann::json>(store.get()), nullptr);
  EXPECT_FALSE(failed(store.remove()));
  EXPECT_FALSE(failed(store.set("wrapped-key")));
  EXPECT_EQ(std::get<nlohmann::json>(store.get()), "wrapped-key");
  EXPECT_FALSE(failed(store.remove()));
  EXPECT_FALSE(failed(store.remove()));
  EXPECT_EQ(std::get<nlohmann::json>(store.get()), nullptr);
}

TEST(Keystore, PassesKeychainErrorsOn) {
  const auto keychain = std::make_shared<MemoryKeychain>();
  keychain->fail_with("Cannot autolaunch D-Bus without X11 $DISPLAY");
  const Keystore store(keychain);
  EXPECT_EQ(std::get<Failure>(store.get()).text, "Cannot autolaunch D-Bus without X11 $DISPLAY");
  EXPECT_EQ(std::get<Failure>(store.set("x")).text, "Cannot autolaunch D-Bus without X11 $DISPLAY");
  EXPECT_EQ(std::get<Failure>(store.remove()).text, "Cannot autolaunch D-Bus without X11 $DISPLAY");
}

// The bound is short here; in the application it is 60 seconds.
TEST(Keystore, AnOverrunningOperationIsUnanswered) {
  const auto keychain = std::make_shared<MemoryKeychain>();
  keychain->hold();
  {
    // The store ends with this block while its operations are still held, and the release comes
    // later. A destructor that waited for them would hang here.
    const Keystore store(keychain, std::chrono::milliseconds(20));
    EXPECT_EQ(std::get<Failure>(store.get()).text, "the keystore did not answer");
    EXPECT_EQ(std::get<Failure>(store.set("late")).text, "the keystore did not answer");
    EXPECT_EQ(std::get<Failure>(store.remove()).text, "the keystore did not answer");
  }
  keychain->release();  // the operations run on after their commands answered
}

TEST(Keystore, ALateSetStillTakesEffect) {
  const auto keychain = std::make_shared<MemoryKeychain>();
  keychain->hold();
  EXPECT_EQ(std::get<Failure>(Keystore(keychain, std::chrono::milliseconds(20)).set("late")).text,
            "the keystore did not answer");
  keychain->release();
  // The release merely lets the write continue on its own; reading without this wait could come
  // before the secret is stored.
  keychain->wait_for_write();
  EXPECT_EQ(std::get<nlohmann::json>(Keystore(keychain).get()), "late");
}

TEST(Keystore, AnOperationThatEndsWithoutAResultIsUnanswered) {
  class Throwing final : public Keychain {
    Outcome<std::optional<std::string>> read() override { throw std::runtime_error("lost"); }
    Outcome<std::monostate> write(const std::string&) override { throw std::runtime_error("lost"); }
    Outcome<std::monostate> erase() override { throw std::runtime_error("lost"); }
  };
  const Keystore store(std::make_shared<Throwing>());
  // The exception does not reach the caller but gives the same text as an overrun.
  EXPECT_EQ(std::get<Failure>(store.get()).text, "the keystore did not answer");
}

}  // namespace
}  // namespace tessalock
