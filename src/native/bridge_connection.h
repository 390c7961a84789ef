// One connection from a host relay: one request line in, one reply line out.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "native/fd.h"
#include "native/pending_answers.h"

namespace tessalock::native {

// Sends the event "native-ask" {id, msg} to the main window; false when it
// cannot be sent. Called from the connection threads.
using EmitAsk = std::function<bool(const nlohmann::json& payload)>;

inline constexpr std::chrono::seconds kAnswerWait{10};

inline constexpr std::string_view kBadRequestReply = R"({"error":"bad_request","ok":false})";
inline constexpr std::string_view kLockedReply = R"({"error":"locked","ok":false})";

// What the listener and its connections share.
struct BridgeContext {
  EmitAsk emit;
  std::shared_ptr<PendingAnswers> pending;
  std::chrono::steady_clock::duration answer_wait = kAnswerWait;
};

// The reply line (compact JSON and a newline) to one request line: "bad_request"
// when the line is not JSON; otherwise the core's answer, or "locked" when the
// event cannot be sent or no answer comes within the context's wait.
std::string reply_to_request(const BridgeContext& context, std::string_view line);

// Serves one accepted connection and closes it. A peer of another user is
// closed before anything is read from it, and so is one whose line cannot be
// read.
void handle_bridge_connection(const BridgeContext& context, Fd connection);

}  // namespace tessalock::native
