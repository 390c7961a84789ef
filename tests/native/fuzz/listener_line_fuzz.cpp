// The listener's line handling: any bytes from a connection, answered by a
// core that echoes each request and by one that cannot be reached.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "native/bridge_connection.h"
#include "native/json_text.h"
#include "native/pending_answers.h"
#include "native/stream_io.h"

namespace {

using namespace tessalock::native;

void require(bool condition) {
  if (!condition) std::abort();
}

const auto pending = std::make_shared<PendingAnswers>();

// Answers from within the emit call, on the thread that asks. The reply channel must therefore be
// filed before the emit: an answer to an unknown id is ignored, and the request would then wait
// the whole hour.
const BridgeContext echoing{
    [](const nlohmann::json& payload) {
      require(!failed(native_answer(*pending, payload["id"].get<std::uint64_t>(), payload["msg"])));
      return true;
    },
    pending, std::chrono::hours(1)};

const BridgeContext unreachable{[](const nlohmann::json&) { return false; }, pending,
                                std::chrono::hours(1)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int fd = ::memfd_create("connection", MFD_CLOEXEC);
  // A file in memory takes the place of the connection; without the seek back to 0, reading would
  // start at its end and find nothing.
  require(fd >= 0 && !failed(write_all(fd, bytes)) && ::lseek(fd, 0, SEEK_SET) == 0);
  auto got = read_line(fd);
  ::close(fd);
  require(!failed(got));
  const std::string* line = &got.value();
  // Bytes may be left unread, but those returned are an unaltered prefix of the input.
  require(line->size() <= kLineLimit && bytes.starts_with(*line));

  std::string bad_request = std::string(kBadRequestReply) + "\n";
  auto request = parse_json(*line);
  std::string echoed = reply_to_request(echoing, *line);
  std::string locked = reply_to_request(unreachable, *line);
  if (request) {
    // The echo is the compact form of the request, so its spacing may differ from the input.
    require(echoed == compact_json(*request) + "\n");
    require(locked == std::string(kLockedReply) + "\n");
  } else {
    require(echoed == bad_request && locked == bad_request);
  }
  return 0;
}
