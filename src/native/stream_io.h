// Whole reads and writes on descriptors, retried when a signal interrupts them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessalock::native {

// The longest line either side of the bridge reads: a request or an answer.
inline constexpr std::size_t kLineLimit = 65'536;

// Reads exactly `count` bytes; nothing at end of input before that or on a
// read error.
std::optional<std::string> read_exactly(int fd, std::size_t count);

// Reads one line: the bytes up to and including the first newline, or up to
// the end of the stream, but never more than kLineLimit bytes in all (through
// a buffer of 8,192 bytes; bytes read past the newline are dropped). Nothing
// on a read error.
std::optional<std::string> read_line(int fd);

// Writes all of `data`; false on any error. Writing to a socket whose peer
// has gone fails with an error and never raises the broken-pipe signal.
bool write_all(int fd, std::string_view data);

}  // namespace tessalock::native
