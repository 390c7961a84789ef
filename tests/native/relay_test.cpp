// The host relay as browsers run it: the real executable started with an
// extension origin, a message on its standard input, and a stand-in
// application listening at the bridge socket.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "json/bounded_json.h"
#include "native/bridge_listener.h"
#include "native/bridge_path.h"
#include "native/pending_answers.h"
#include "support.h"

extern char** environ;

namespace tessalock::native {
namespace {

using testing::failure_of;
using testing::ScopedEnv;
using testing::TempDir;

// The length is copied in the machine's own byte order: on a little-endian machine "{}" becomes 02
// 00 00 00 followed by the two characters.
std::string framed(const std::string& body) {
  auto length = static_cast<std::uint32_t>(body.size());
  std::string frame(4, '\0');
  std::memcpy(frame.data(), &length, 4);
  return frame + body;
}

// A stand-in application: answers each connection's line with `answer`
// (nothing: it closes without a line) and records the lines it got.
class Peer {
 public:
  // Binding and listening happen before the thread starts, so a relay started after the
  // constructor can connect even if serve() has not reached accept yet.
  Peer(const std::filesystem::path& path, std::string answer) : answer_(std::move(answer)) {
    std::filesystem::create_directories(path.parent_path());
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = testing::address_of(path);
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(socket_, 16), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~Peer() { stop(); }

  // Stops listening and answers the lines received.
  std::vector<std::string> stop() {
    // Only the first call finds the thread joinable, so the destructor does nothing after an
    // explicit stop(). The shutdown makes the blocked accept fail, which ends serve().
    if (thread_.joinable()) {
      ::shutdown(socket_, SHUT_RDWR);
      thread_.join();
      ::close(socket_);
    }
    // Needs no lock, because the thread that fills the list has been joined.
    return lines_;
  }

 private:
  void serve() {
    for (;;) {
      int connection = ::accept(socket_, nullptr, nullptr);
      if (connection < 0) return;
      std::string line;
      char byte;
      // Stops at the newline or when the relay closes. The newline is kept, so a line cut short
      // differs from a complete one.
      while (::read(connection, &byte, 1) == 1) {
        line.push_back(byte);
        if (byte == '\n') break;
      }
      lines_.push_back(line);
      testing::send_text(connection, answer_);
      ::close(connection);
    }
  }

  std::string answer_;
  int socket_ = -1;
  std::thread thread_;
  std::vector<std::string> lines_;
};

struct RelayRun {
  int status;
  std::string output;
};

// Starts the executable in the host mode with `input` on its standard input.
RelayRun run_relay(const std::string& input, bool stdout_closed = false) {
  int in[2], out[2];
  // Close-on-exec keeps the original descriptors out of the relay, while the copies made by dup2
  // stay open. If the relay inherited in[1], it would hold its own input open and never see its
  // end.
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  // With no reader left before the relay starts, its write to standard output must fail.
  if (stdout_closed) ::close(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(TESSALOCK_BIN),
                  const_cast<char*>("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"),
                  nullptr};
  pid_t child;
  EXPECT_EQ(::posix_spawn(&child, TESSALOCK_BIN, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The largest frame is 65,540 bytes, four more than a default Linux pipe holds. Writing from a
  // second thread lets this one drain the output meanwhile, so neither side can block the other.
  std::thread writer([&] {
    testing::send_text(in[1], input);
    ::close(in[1]);
  });
  RelayRun run{};
  if (!stdout_closed) {
    run.output = testing::read_to_end(out[0]);
    ::close(out[0]);
  }
  // The writer uses in and input by reference, so it has to end before this function returns.
  writer.join();
  run.status = testing::wait_for(child);
  return run;
}

class RelayTest : public ::testing::Test {
 protected:
  // A relay or peer that closes early would otherwise kill the test process during a write. An
  // ignored signal stays ignored across exec, so the relay starts with it ignored too.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  std::filesystem::path socket_path() const {
    return runtime_.path() / "tessalock_desktop_bridge" / "native.sock";
  }
  TempDir runtime_;
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
};

const std::string kClosed = R"({"error":"closed","ok":false})";

struct FramingCase {
  const char* name;
  std::string input;
  std::string answer;  // what the application writes back
  int status;
  std::string output;              // the relay's whole standard output
  std::vector<std::string> lines;  // what the application received
};

// The two quotes count towards size: 65,536 gives 65,534 letters. A size below 2 would wrap
// around.
std::string long_string_message(std::size_t size) {  // a JSON string of `size` bytes
  return "\"" + std::string(size - 2, 'a') + "\"";
}

TEST_F(RelayTest, FramingTable) {
  const std::string largest = long_string_message(65'536);
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deepest = nested(kJsonNestingLimit);
  // Two kinds of refusal are told apart. An oversized length, or input that ends inside the length
  // or body, gives status 1 and no output; a complete body that is empty, too deep or not JSON
  // gets the closed answer and status 0. The frame of 32,768 bracket pairs is exactly 65,536
  // bytes, so its depth and not its size is what refuses it.
  const std::vector<FramingCase> cases = {
      {"largest message relayed", framed(largest), "ok\n", 0, framed("ok"), {largest + "\n"}},
      {"deepest nesting relayed", framed(deepest), "ok\n", 0, framed("ok"), {deepest + "\n"}},
      {"one level too deep", framed(nested(kJsonNestingLimit + 1)), "ok\n", 0, framed(kClosed), {}},
      {"a frame of brackets", framed(nested(32'768)), "ok\n", 0, framed(kClosed), {}},
      {"one byte too many", framed(long_string_message(65'537)), "ok\n", 1, "", {}},
      {"length zero", framed(""), "ok\n", 0, framed(kClosed), {}},
      {"short length", std::string("\x02\x00", 2), "ok\n", 1, "", {}},
      {"short body", framed("{\"a\":1}").substr(0, 8), "ok\n", 1, "", {}},
      {"not JSON", framed("hello"), "ok\n", 0, framed(kClosed), {}},
      {"keys sorted at every level",
       framed(R"( {"b": 1, "a": {"y": [ {"d":1, "c":2} ], "x": "s"}} )"),
       "ok\n",
       0,
       framed("ok"),
       {R"({"a":{"x":"s","y":[{"c":2,"d":1}]},"b":1})"
        "\n"}},
      {"answer without newline", framed("{}"), "abc", 0, framed("abc"), {"{}\n"}},
      {"only one newline dropped", framed("{}"), "line\r\n\n", 0, framed("line\r"), {"{}\n"}},
      {"answer ends at the first newline",
       framed("{}"),
       "not json\nmore\n",
       0,
       framed("not json"),
       {"{}\n"}},
      {"closed without a line", framed("{}"), "", 0, framed(""), {"{}\n"}},
      {"over-long answer cut",
       framed("{}"),
       std::string(70'000, 'x'),
       0,
       framed(std::string(65'536, 'x')),
       {"{}\n"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Peer peer(socket_path(), test.answer);
    RelayRun run = run_relay(test.input);
    EXPECT_EQ(run.status, test.status);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(peer.stop(), test.lines);
    // Closing a socket leaves its file behind, and the next case's bind would fail on an existing
    // path.
    std::filesystem::remove(socket_path());
  }
}

TEST_F(RelayTest, ClosedAnswerHasNativeOrderLengthPrefix) {
  RelayRun run = run_relay(framed("{}"));
  EXPECT_EQ(run.status, 0);
  // The closed answer is 29 bytes long, 0x1D, with the lowest byte first.
  EXPECT_EQ(run.output.substr(0, 4), std::string("\x1D\x00\x00\x00", 4));
  EXPECT_EQ(run.output.substr(4), kClosed);
}

TEST_F(RelayTest, ApplicationNotRunningAnswersClosed) {
  // No socket file at all, then a file left behind with nobody listening.
  EXPECT_EQ(run_relay(framed("{}")).output, framed(kClosed));
  { Peer gone(socket_path(), "ok\n"); }
  // Makes sure the second run meets a refused connection and not a missing file again.
  ASSERT_TRUE(std::filesystem::exists(socket_path()));
  RelayRun run = run_relay(framed("{}"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, framed(kClosed));
}

TEST_F(RelayTest, ClosedStandardOutputFails) {
  Peer peer(socket_path(), "ok\n");
  EXPECT_EQ(run_relay(framed("{}"), /*stdout_closed=*/true).status, 1);
}

TEST_F(RelayTest, UnusableSocketPathAnswersClosed) {
  // The path is one byte longer than a local socket address holds.
  const std::string tail = "/tessalock_desktop_bridge/native.sock";
  std::string base = runtime_.path().string() + "/";
  // Pads the folder name to the exact length: a base of 30 bytes and the tail of 37 leave
  // kSocketPathLimit - 66 letters. The subtraction is unsigned, so base and tail together must not
  // exceed the limit plus one.
  base += std::string(kSocketPathLimit + 1 - base.size() - tail.size(), 'r');
  ScopedEnv runtime("XDG_RUNTIME_DIR", base);
  ASSERT_EQ(bridge_socket_path().string().size(), kSocketPathLimit + 1);
  EXPECT_EQ(run_relay(framed("{}")).output, framed(kClosed));
}

TEST_F(RelayTest, ListenerOfAnotherUserIsNotTheApplication) {
  // Only root can switch the child to another user.
  if (::geteuid() != 0 || testing::nobody() == nullptr) GTEST_SKIP() << "needs root and nobody";
  auto folder = socket_path().parent_path();
  // The other user must own the folder to bind a socket in it, and must be able to pass through
  // the temporary folder, which mkdtemp creates for its owner alone.
  std::filesystem::create_directories(folder);
  ::chown(folder.c_str(), testing::nobody()->pw_uid, testing::nobody()->pw_gid);
  ::chmod(runtime_.path().c_str(), 0755);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = testing::fork_as_nobody([&] {
    Peer impostor(socket_path(), "{\"ok\":true}\n");
    ::write(ready[1], "r", 1);
    ::pause();
    return 0;
  });
  char byte;
  // The child writes this byte after its Peer is listening, so the relay cannot start too early
  // and get the closed answer merely because nobody was there.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  RelayRun run = run_relay(framed("{}"));
  ::kill(child, SIGKILL);
  testing::wait_for(child);
  EXPECT_EQ(run.status, 0);
  // The impostor offers {"ok":true}; seeing the closed answer instead shows that its reply was not
  // taken.
  EXPECT_EQ(run.output, framed(kClosed));
}

TEST_F(RelayTest, RequestReachesTheListenerAndTheAnswerComesBack) {
  auto pending = std::make_shared<PendingAnswers>();
  std::mutex mutex;
  nlohmann::json asked;
  // Runs while the test thread waits in run_relay, hence the lock around asked. It answers before
  // returning, so the identifier must already be pending when emit is called.
  auto emit = [&, pending](const nlohmann::json& payload) {
    {
      std::lock_guard lock(mutex);
      asked = payload;
    }
    EXPECT_FALSE(failed(
        native_answer(*pending, payload["id"].get<std::uint64_t>(), {{"ok", true}, {"key", "k"}})));
    return true;
  };
  ASSERT_EQ(failure_of(open_bridge_listener(emit, pending)), std::nullopt);
  RelayRun run = run_relay(framed(R"({"type":"unlock"})"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, framed(R"({"key":"k","ok":true})"));
  std::lock_guard lock(mutex);
  EXPECT_EQ(asked, nlohmann::json::parse(R"({"id":1,"msg":{"type":"unlock"}})"));
}

}  // namespace
}  // namespace tessalock::native
