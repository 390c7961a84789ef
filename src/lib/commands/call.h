// One application command call as its body sees it: typed argument
// extraction, managed states, and the answer. Every path through a body
// answers exactly once; the responder rejects a call dropped unanswered.
#pragma once

#include <memory>
#include <variant>

#include "app/app.h"
#include "commands/arguments.h"
#include "ipc/invocation.h"
#include "lib/outcome.h"
#include "runtime/runtime.h"

namespace tessalock {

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

  // Moves an extracted argument into `out`, or rejects the call with its error.
  template <class T>
  bool take(Outcome<T> outcome, T& out) {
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

 private:
  shell::App& app_;
  shell::Invocation invocation_;
  Runtime& runtime_;
};

}  // namespace tessalock
