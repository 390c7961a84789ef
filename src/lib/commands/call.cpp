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

namespace tessalock {

void Call::answer(const Outcome<nlohmann::ordered_json>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return reject(*failure);
  invocation_.responder->resolve_serialised(std::get<nlohmann::ordered_json>(outcome).dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tessalock
