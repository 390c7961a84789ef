/*
 * Builds whole transfers from system calls that may move fewer bytes than asked. The two helpers
 * at the top retry interrupted calls, and the loops below them count progress until the size, a
 * newline, a limit or the end of the stream is reached.
 */
#include "native/stream_io.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tessalock::native {
namespace {

constexpr std::size_t kReadBuffer = 8'192;

// One read that is retried when a signal interrupts it.
ssize_t read_some(int fd, char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

ssize_t write_some(int fd, const char* data, std::size_t size) {
  ssize_t put;
  do {
    put = ::send(fd, data, size, MSG_NOSIGNAL);
    // send works on sockets only; a pipe or file, such as redirected standard output, reports
    // ENOTSOCK and is written with write instead.
    if (put < 0 && errno == ENOTSOCK) put = ::write(fd, data, size);
  } while (put < 0 && errno == EINTR);
  return put;
}

}  // namespace

Outcome<std::string> read_exactly(int fd, std::size_t count) {
  std::string data(count, '\0');
  std::size_t taken = 0;
  // A count of 0 skips the loop and succeeds without touching the descriptor.
  while (taken < count) {
    ssize_t got = read_some(fd, data.data() + taken, count - taken);
    if (got < 0) return os_failure();
    if (got == 0) return Failure{"the input ended early"};
    taken += static_cast<std::size_t>(got);
  }
  return data;
}

Outcome<std::string> read_line(int fd) {
  std::string line;
  char buffer[kReadBuffer];
  while (line.size() < kLineLimit) {
    // Asking only for the room left keeps the limit exact: with 60,000 bytes held, at most 5,536
    // more are read. A result without a final newline means the stream ended or the limit cut the
    // line.
    ssize_t got = read_some(fd, buffer, std::min(sizeof buffer, kLineLimit - line.size()));
    if (got < 0) return os_failure();
    if (got == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    if (auto newline = chunk.find('\n'); newline != std::string_view::npos) {
      line.append(chunk.substr(0, newline + 1));
      break;
    }
    line.append(chunk);
  }
  return line;
}

void discard_rest_of_line(int fd, std::size_t limit) {
  char buffer[kReadBuffer];
  std::size_t dropped = 0;
  while (dropped < limit) {
    ssize_t got = read_some(fd, buffer, std::min(sizeof buffer, limit - dropped));
    if (got <= 0) return;
    // Bytes after the newline in the same chunk are dropped with it.
    if (std::string_view(buffer, static_cast<std::size_t>(got)).find('\n') !=
        std::string_view::npos)
      return;
    dropped += static_cast<std::size_t>(got);
  }
}

Outcome<std::monostate> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t put = write_some(fd, data.data(), data.size());
    if (put < 0) return os_failure();
    if (put == 0) return Failure{"the output took nothing"};
    // A short write just moves the view on: if 4 of 10 bytes were taken, the next round offers the
    // other 6.
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return std::monostate{};
}

}  // namespace tessalock::native
