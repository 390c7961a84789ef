#include "native/bridge_connection.h"

#include <sys/socket.h>

#include <exception>
#include <future>
#include <optional>
#include <utility>

#include "native/json_text.h"
#include "native/peer_user.h"
#include "native/stream_io.h"

namespace tessalock::native {
namespace {

// How much of an over-long line is still taken in after the reply, so that a
// sender that is still writing it gets to read the reply instead of a reset.
constexpr std::size_t kOverLongDrain = 16 * kLineLimit;

// read_line stopped at the limit before the line ended.
bool cut_at_limit(std::string_view line) {
  return line.size() == kLineLimit && line.back() != '\n';
}

// The core's answer to a parsed request, or nothing when none came.
std::optional<nlohmann::json> ask_core(const BridgeContext& context, nlohmann::json request) {
  PendingAnswers& pending = *context.pending;
  std::uint64_t id = pending.next_request_id();
  ReplySender sender;
  std::future<nlohmann::json> answer = sender.get_future();
  pending.file_reply_channel(id, std::move(sender));

  bool emitted;
  try {
    emitted = context.emit(nlohmann::json{{"id", id}, {"msg", std::move(request)}});
  } catch (const std::exception&) {  // an event that cannot be made is not sent
    emitted = false;
  }
  bool ready = emitted && answer.wait_until(std::chrono::steady_clock::now() +
                                            context.answer_wait) == std::future_status::ready;
  // Answered or not, the table keeps no entry for this request.
  pending.take_reply_channel(id);
  if (!ready) return std::nullopt;
  try {
    return answer.get();
  } catch (const std::future_error&) {  // the sender was dropped unanswered
    return std::nullopt;
  }
}

}  // namespace

std::string reply_to_request(const BridgeContext& context, std::string_view line) {
  auto request = parse_json(line);
  if (!request) return std::string(kBadRequestReply) + "\n";
  auto answer = ask_core(context, std::move(*request));
  if (!answer) return std::string(kLockedReply) + "\n";
  return compact_json(*answer) + "\n";
}

void handle_bridge_connection(const BridgeContext& context, Fd connection) {
  if (!peer_is_same_user(connection.get())) return;
  auto line = read_line(connection.get());
  if (failed(line)) return;
  // A peer that is gone before the reply is written is no one to tell.
  static_cast<void>(write_all(connection.get(), reply_to_request(context, line.value())));
  if (cut_at_limit(line.value())) {
    ::shutdown(connection.get(), SHUT_WR);
    discard_rest_of_line(connection.get(), kOverLongDrain);
  }
}

}  // namespace tessalock::native
