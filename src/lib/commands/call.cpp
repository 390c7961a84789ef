#include "commands/call.h"

namespace tessalock {

void Call::answer(const Outcome<nlohmann::json>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return reject(*failure);
  invocation_.responder->resolve(std::get<nlohmann::json>(outcome));
}

void Call::answer(const Outcome<std::monostate>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return reject(*failure);
  invocation_.responder->resolve(nullptr);
}

void Call::answer(const Outcome<Bytes>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return reject(*failure);
  invocation_.responder->resolve_bytes(std::get<Bytes>(outcome).data);
}

}  // namespace tessalock
