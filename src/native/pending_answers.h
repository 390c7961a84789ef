// Requests from the browser extension that wait for the desktop core's
// answer, and the delivery of those answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "lib/outcome.h"

namespace tessalock::native {

// The sending end of a one-shot channel to the connection that waits for an
// answer; the connection keeps the receiving end (its future).
using ReplySender = std::promise<nlohmann::json>;

// Managed state of the application, shared by the bridge's connections and
// the command that delivers answers.
class PendingAnswers {
 public:
  // A new request id: 1 for the first request of a run, never reused.
  std::uint64_t next_request_id();

  // Files the sender under `id`; a sender already there is replaced and
  // dropped.
  void file_reply_channel(std::uint64_t id, ReplySender sender);

  // Removes the sender of `id` from the table and answers it, if any.
  std::optional<ReplySender> take_reply_channel(std::uint64_t id);

  // Sends `answer` to the request `id` when it still waits; otherwise (never
  // issued, already answered, given up) does nothing.
  void deliver(std::uint64_t id, nlohmann::json answer);

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, ReplySender> senders_;
  std::atomic<std::uint64_t> counter_{0};
};

// The command `native_answer`: delivers the core's answer to a waiting
// request. Null in every case.
[[nodiscard]] Outcome<std::monostate> native_answer(PendingAnswers& waiting, std::uint64_t id,
                                                    nlohmann::json answer);

}  // namespace tessalock::native
