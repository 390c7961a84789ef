// The browser's native-messaging frames and the relay's lines to the
// application.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "lib/outcome.h"

namespace tessalock::native {

// The largest message body taken from the browser.
inline constexpr std::size_t kMessageLimit = 65'536;

// The relay's own answer when the message is not JSON or the application
// cannot be reached.
inline constexpr std::string_view kClosedAnswer = R"({"error":"closed","ok":false})";

// One message: a 4-byte length in native byte order, then that many bytes.
// A failure when the length or the body cannot be read whole, or when the
// length is above kMessageLimit (the body is then left unread).
[[nodiscard]] Outcome<std::string> read_native_message(int fd);

// Writes `body` framed as a message; a failure when it cannot be written
// whole.
[[nodiscard]] Outcome<std::monostate> write_native_message(int fd, std::string_view body);

// The line the application receives for a message body: the JSON in compact
// form with sorted keys, then a newline. A failure when the body is not JSON.
[[nodiscard]] Outcome<std::string> bridge_request_line(std::string_view body);

// The answer to pass on from the application's reply: the reply without one
// trailing newline.
std::string answer_of_reply(std::string reply);

}  // namespace tessalock::native
