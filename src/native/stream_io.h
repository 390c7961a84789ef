// Whole reads and writes on descriptors, retried when a signal interrupts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "lib/outcome.h"

namespace tessalock::native {

// The longest line either side of the bridge reads: a request or an answer.
inline constexpr std::size_t kLineLimit = 65'536;

// Reads exactly `count` bytes; a failure at end of input before that or on a
// read error.
[[nodiscard]] Outcome<std::string> read_exactly(int fd, std::size_t count);

// Reads one line: the bytes up to and including the first newline, or up to
// the end of the stream, but never more than kLineLimit bytes in all (through
// a buffer of 8,192 bytes; bytes read past the newline are dropped). A
// failure on a read error.
[[nodiscard]] Outcome<std::string> read_line(int fd);

// Reads and drops the rest of a line that read_line cut at kLineLimit: bytes
// up to and including the next newline, or up to the end of the stream, but
// never more than `limit` bytes. Stops quietly on a read error.
void discard_rest_of_line(int fd, std::size_t limit);

// Writes all of `data`; a failure on any error. Writing to a socket whose
// peer has gone fails with an error and never raises the broken-pipe signal.
[[nodiscard]] Outcome<std::monostate> write_all(int fd, std::string_view data);

}  // namespace tessalock::native
