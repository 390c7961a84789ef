/*
 * Converts between length-prefixed browser messages and newline-terminated lines, leaving the
 * descriptor work to read_exactly and write_all. The two text conversions touch no descriptor.
 */
#include "native/relay_framing.h"

#include <cstdint>
#include <cstring>

#include "native/json_text.h"
#include "native/stream_io.h"

namespace tessalock::native {

Outcome<std::string> read_native_message(int fd) {
  auto prefix = read_exactly(fd, sizeof(std::uint32_t));
  if (failed(prefix)) return prefix;
  std::uint32_t length;
  std::memcpy(&length, prefix.value().data(), sizeof length);
  // Checked before read_exactly allocates the body, so a huge prefix costs no memory. A length of
  // 65,536 still passes, and 0 gives an empty body.
  if (length > kMessageLimit)
    return Failure{"the message is longer than " + std::to_string(kMessageLimit) + " bytes"};
  return read_exactly(fd, length);
}

Outcome<std::monostate> write_native_message(int fd, std::string_view body) {
  auto length = static_cast<std::uint32_t>(body.size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame.append(body);
  return write_all(fd, frame);
}

Outcome<std::string> bridge_request_line(std::string_view body) {
  auto message = parse_json(body);
  if (!message) return Failure{"the message is not JSON"};
  // Compact output escapes newlines inside strings, so the one added here is the line's only
  // newline byte.
  return compact_json(*message) + "\n";
}

std::string answer_of_reply(std::string reply) {
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  return reply;
}

}  // namespace tessalock::native
