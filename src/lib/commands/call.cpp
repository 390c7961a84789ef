/*
 * Turns a command's outcome into its reply: a failure rejects with its text, and a success
 * resolves in the form its type calls for. The Call methods forward to the free functions, which
 * need only a responder and so also serve work answered from another thread.
 */
#include "commands/call.h"

namespace tessalock {

void answer_to(shell::Responder& responder, const Outcome<nlohmann::json>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return responder.reject(failure->text);
  responder.resolve(std::get<nlohmann::json>(outcome));
}

void answer_to(shell::Responder& responder, const Outcome<std::monostate>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return responder.reject(failure->text);
  responder.resolve(nullptr);
}

void answer_to(shell::Responder& responder, const Outcome<Bytes>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return responder.reject(failure->text);
  responder.resolve_bytes(std::get<Bytes>(outcome).data);
}

void answer_to(shell::Responder& responder, const Outcome<nlohmann::ordered_json>& outcome) {
  if (auto* failure = std::get_if<Failure>(&outcome)) return responder.reject(failure->text);
  // Serialised here because conversion to plain json would sort the keys, turning {"b":1,"a":2}
  // into {"a":2,"b":1}. The output is compact, and invalid UTF-8 is replaced instead of making
  // dump throw.
  responder.resolve_serialised(std::get<nlohmann::ordered_json>(outcome).dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Call::answer(const Outcome<nlohmann::json>& outcome) {
  answer_to(*invocation_.responder, outcome);
}

void Call::answer(const Outcome<std::monostate>& outcome) {
  answer_to(*invocation_.responder, outcome);
}

void Call::answer(const Outcome<Bytes>& outcome) { answer_to(*invocation_.responder, outcome); }

void Call::answer(const Outcome<nlohmann::ordered_json>& outcome) {
  answer_to(*invocation_.responder, outcome);
}

}  // namespace tessalock
