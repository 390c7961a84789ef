/*
 * Finds headers of raw calls whatever their case, and has a Responder deliver exactly one answer:
 * each way to answer, the destructor included, goes through finish().
 */
#include "ipc/invocation.h"

#include <algorithm>
#include <cctype>

namespace tessalock::shell {

std::optional<std::string> RawBody::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // tolower() is undefined for negative values other than EOF, hence the casts.
    if (std::ranges::equal(key, name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return value;
  }
  return std::nullopt;
}

Responder::~Responder() {
  if (!answered_) finish({false, false, "the command ended without an answer"});
}

void Responder::resolve(const nlohmann::json& value) {
  finish({true, false, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

void Responder::resolve_serialised(std::string json) { finish({true, false, std::move(json)}); }

void Responder::resolve_bytes(std::string bytes) { finish({true, true, std::move(bytes)}); }

void Responder::reject(std::string error) { finish({false, false, std::move(error)}); }

// exchange() lets one caller through even when two threads answer at once; later answers are
// dropped.
void Responder::finish(Answer answer) {
  if (answered_.exchange(true)) return;
  deliver_(std::move(answer));
}

}  // namespace tessalock::shell
