// One application command call as its body sees it: typed argument
// extraction, managed states, and the answer. Every path through a body
// answers exactly once; the responder rejects a call dropped unanswered.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "app/app.h"
#include "commands/arguments.h"
#include "ipc/invocation.h"
#include "lib/outcome.h"
#include "runtime/runtime.h"

namespace tessalock {

// Answers a call with an outcome: JSON, nothing (null), raw bytes, or JSON
// whose keys keep the order the body gave them.
void answer_to(shell::Responder& responder, const Outcome<nlohmann::json>& outcome);
void answer_to(shell::Responder& responder, const Outcome<std::monostate>& outcome);
void answer_to(shell::Responder& responder, const Outcome<Bytes>& outcome);
void answer_to(shell::Responder& responder, const Outcome<nlohmann::ordered_json>& outcome);

class Call {
 public:
  Call(shell::App& app, shell::Invocation invocation, Runtime& runtime)
      : app_(app), invocation_(std::move(invocation)), runtime_(runtime) {}

  shell::App& app() { return app_; }
  Runtime& runtime() { return runtime_; }
  const shell::Invocation& invocation() const { return invocation_; }
  Arguments args() const { return Arguments(invocation_.key, invocation_.json()); }

  // A managed state by its parameter name; a missing one rejects the call.
  template <class State>
  std::shared_ptr<State> state(const char* name) {
    auto state = app_.state<State>();
    if (!state) reject(Failure{"state not managed for field `" + std::string(name) + "`"});
    return state;
  }

  // Moves an extracted argument into `out`, or rejects the call with its error
  // and answers false: the body then stops.
  template <class T>
  [[nodiscard]] bool take(Outcome<T> outcome, T& out) {
    if (auto* failure = std::get_if<Failure>(&outcome)) {
      reject(*failure);
      return false;
    }
    out = std::move(std::get<T>(outcome));
    return true;
  }

  void answer(const Outcome<nlohmann::json>& outcome);
  void answer(const Outcome<std::monostate>& outcome);
  void answer(const Outcome<Bytes>& outcome);
  // Keys in the order the body gave them.
  void answer(const Outcome<nlohmann::ordered_json>& outcome);
  void reject(const Failure& failure) { invocation_.responder->reject(failure.text); }

  // Runs `work` on a thread of its own and answers with its outcome; the body
  // goes on at once and its worker is free. `work` must own what it uses.
  template <class T>
  void answer_blocking(std::function<Outcome<T>()> work) {
    auto responder = invocation_.responder;
    bool started = runtime_.spawn_blocking(
        [responder, work = std::move(work)] { answer_to(*responder, run_guarded<T>(work)); });
    if (!started) reject(Failure{kQuitting});
  }

  static constexpr const char* kQuitting = "the application is quitting";

 private:
  shell::App& app_;
  shell::Invocation invocation_;
  Runtime& runtime_;
};

}  // namespace tessalock
