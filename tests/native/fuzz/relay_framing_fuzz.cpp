// The relay's framing: any bytes as the browser's standard input, and any
// bytes as the application's reply.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "native/host_relay.h"
#include "native/json_text.h"
#include "native/relay_framing.h"
#include "native/stream_io.h"

namespace {

using namespace tessalock::native;

void require(bool condition) {
  if (!condition) std::abort();
}

// A descriptor that reads `bytes` and then reaches the end.
int readable(std::string_view bytes) {
  int fd = ::memfd_create("input", MFD_CLOEXEC);
  require(fd >= 0 && !failed(write_all(fd, bytes)) && ::lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

std::string contents(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  std::string data;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    data.append(buffer, static_cast<std::size_t>(got));
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The whole relay with nobody listening: the "closed" answer or nothing.
  int input = readable(bytes);
  int output = ::memfd_create("output", MFD_CLOEXEC);
  int status = relay_native_message(input, output, "/nonexistent/tessalock/native.sock");
  std::string written = contents(output);
  ::close(input);
  ::close(output);
  if (status == 0) {
    require(written.size() == 4 + kClosedAnswer.size());
    require(written.substr(4) == kClosedAnswer);
  } else {
    require(status == 1 && written.empty());
  }

  // The request line: compact, one newline, and the same value once more.
  if (auto request = bridge_request_line(bytes); !failed(request)) {
    const std::string* line = &request.value();
    require(!line->empty() && line->back() == '\n');
    require(line->find('\n') == line->size() - 1);
    auto again = parse_json(*line);
    require(again && compact_json(*again) + "\n" == *line);
  }

  // The application's reply: at most one line of at most 65,536 bytes.
  int reply_fd = readable(bytes);
  auto got = read_line(reply_fd);
  ::close(reply_fd);
  require(!failed(got));
  const std::string* reply = &got.value();
  require(reply->size() <= kLineLimit);
  require(bytes.starts_with(*reply));
  auto newline = reply->find('\n');
  require(newline == std::string::npos || newline == reply->size() - 1);
  std::string answer = answer_of_reply(*reply);
  require(answer.size() == reply->size() - (newline == std::string::npos ? 0 : 1));
  return 0;
}
