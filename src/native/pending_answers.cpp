/*
 * Matches answers to waiting requests through a table of promises keyed by request id. A filed
 * sender leaves the table once, either fulfilled by deliver or handed out by take_reply_channel,
 * so a late or repeated answer finds nothing. The mutex guards the table; ids come from an atomic
 * counter instead.
 */
#include "native/pending_answers.h"

#include <utility>

namespace tessalock::native {

std::uint64_t PendingAnswers::next_request_id() {
  return counter_.fetch_add(1, std::memory_order_relaxed) + 1;
}

void PendingAnswers::file_reply_channel(std::uint64_t id, ReplySender sender) {
  ReplySender replaced;
  {
    std::lock_guard lock(mutex_);
    auto [entry, inserted] = senders_.try_emplace(id, std::move(sender));
    // try_emplace leaves sender unmoved when the id exists, so it can still be swapped in. The old
    // promise is destroyed after the lock is released.
    if (!inserted) replaced = std::exchange(entry->second, std::move(sender));
  }
}

std::optional<ReplySender> PendingAnswers::take_reply_channel(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto entry = senders_.find(id);
  if (entry == senders_.end()) return std::nullopt;
  ReplySender sender = std::move(entry->second);
  senders_.erase(entry);
  return sender;
}

void PendingAnswers::deliver(std::uint64_t id, nlohmann::json answer) {
  std::lock_guard lock(mutex_);
  auto entry = senders_.find(id);
  if (entry == senders_.end()) return;
  entry->second.set_value(std::move(answer));
  senders_.erase(entry);
}

Outcome<std::monostate> native_answer(PendingAnswers& waiting, std::uint64_t id,
                                      nlohmann::json answer) {
  waiting.deliver(id, std::move(answer));
  return std::monostate{};
}

}  // namespace tessalock::native
