// The application's side of the bridge: socket path, listener, connections
// and the delivery of answers.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "json/bounded_json.h"
#include "native/bridge_connection.h"
#include "native/bridge_listener.h"
#include "native/bridge_path.h"
#include "native/pending_answers.h"
#include "support.h"

namespace tessalock::native {
namespace {

using namespace std::chrono_literals;
using testing::failure_of;
using testing::ScopedEnv;
using testing::TempDir;

const std::string kBadRequest = "{\"error\":\"bad_request\",\"ok\":false}\n";
const std::string kLocked = "{\"error\":\"locked\",\"ok\":false}\n";

struct PathCase {
  const char* name;
  std::optional<std::string> runtime, tmpdir, user, username;
  std::string expected;
};

TEST(BridgeSocketPath, FollowsTheEnvironment) {
  // XDG_RUNTIME_DIR wins whenever it is set, even to an empty string, which leaves a relative
  // path. Otherwise the folder is TMPDIR, or /tmp without it, followed by tessalock- and the name
  // from USER, then USERNAME, then the plain word user. The byte \xff is not valid UTF-8, so with
  // USERNAME unset as well that row ends at the last fallback.
  const std::vector<PathCase> cases = {
      {"runtime folder",
       "/run/user/7",
       "/var/t",
       "ann",
       {},
       "/run/user/7/tessalock_desktop_bridge/native.sock"},
      {"empty runtime folder is relative",
       "",
       {},
       "ann",
       {},
       "tessalock_desktop_bridge/native.sock"},
      {"user name",
       {},
       {},
       "ann",
       "bob",
       "/tmp/tessalock-ann/tessalock_desktop_bridge/native.sock"},
      {"second user variable",
       {},
       {},
       {},
       "bob",
       "/tmp/tessalock-bob/tessalock_desktop_bridge/native.sock"},
      {"no user name", {}, {}, {}, {}, "/tmp/tessalock-user/tessalock_desktop_bridge/native.sock"},
      {"invalid user name",
       {},
       {},
       "\xff",
       {},
       "/tmp/tessalock-user/tessalock_desktop_bridge/native.sock"},
      {"temporary folder",
       {},
       "/var/t",
       "ann",
       {},
       "/var/t/tessalock-ann/tessalock_desktop_bridge/native.sock"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScopedEnv runtime("XDG_RUNTIME_DIR", test.runtime), tmpdir("TMPDIR", test.tmpdir),
        user("USER", test.user), username("USERNAME", test.username);
    EXPECT_EQ(bridge_socket_path().string(), test.expected);
  }
}

TEST(PendingAnswers, IdsStartAtOneAndEntriesAreTakenOnce) {
  PendingAnswers pending;
  EXPECT_EQ(pending.next_request_id(), 1u);
  EXPECT_EQ(pending.next_request_id(), 2u);
  pending.file_reply_channel(2, ReplySender());
  EXPECT_TRUE(pending.take_reply_channel(2));
  EXPECT_FALSE(pending.take_reply_channel(2));
}

TEST(PendingAnswers, ReplacedSenderIsDropped) {
  PendingAnswers pending;
  ReplySender first, second;
  auto first_answer = first.get_future();
  auto second_answer = second.get_future();
  pending.file_reply_channel(5, std::move(first));
  // Filing a second sender under the same id destroys the first one unanswered. Whoever waits on
  // the first future then gets a future_error at once instead of waiting on.
  pending.file_reply_channel(5, std::move(second));
  EXPECT_THROW(first_answer.get(), std::future_error);
  EXPECT_FALSE(failed(native_answer(pending, 5, 42)));
  EXPECT_EQ(second_answer.get(), 42);
}

TEST(PendingAnswers, UnknownIdIsIgnored) {
  PendingAnswers pending;
  // An id that nobody waits for is no failure: the result holds std::monostate, and answering must
  // not create an entry for the id.
  auto result = native_answer(pending, 9, {{"ok", true}});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(result));
  EXPECT_FALSE(pending.take_reply_channel(9));
}

// A main window that cannot be reached.
bool unreachable_core(const nlohmann::json&) { return false; }

// What the core's side saw, with a way to wait for it.
class Core {
 public:
  explicit Core(bool reachable = true) : reachable_(reachable) {}
  EmitAsk emitter() {
    // Runs on the listener's side while the test thread reads the list, hence the lock. The
    // payload is recorded even when reachable_ is false, so a test can see a request that was then
    // answered as locked. The lambda holds only a bare pointer to this Core, which must outlive
    // its use by the listener; the fixture keeps a share in core_ for that.
    return [this](const nlohmann::json& payload) {
      std::lock_guard lock(mutex_);
      asks_.push_back(payload);
      changed_.notify_all();
      return reachable_;
    };
  }
  // Waits without a time limit, so count must not exceed the asks that will come. Earlier asks
  // count too: after one finished request, the next one is awaited with 2.
  std::vector<nlohmann::json> wait_for_asks(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return asks_.size() >= count; });
    return asks_;
  }
  std::vector<nlohmann::json> asks() {
    std::lock_guard lock(mutex_);
    return asks_;
  }

 private:
  bool reachable_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> asks_;
};

class ListenerTest : public ::testing::Test {
 protected:
  // Writing to a connection that the other end has closed would otherwise kill the whole test
  // program; with the signal ignored, write fails with EPIPE instead.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

  // Opens a listener in this test's folder; the core answers through `pending`.
  void open(std::shared_ptr<Core> core, std::chrono::steady_clock::duration wait) {
    core_ = std::move(core);
    auto context =
        std::make_shared<const BridgeContext>(BridgeContext{core_->emitter(), pending_, wait});
    ASSERT_EQ(failure_of(open_bridge_listener_at(path_, context)), std::nullopt);
  }
  std::string ask(const std::string& request) {
    return testing::exchange(path_, request).value_or("<no connection>");
  }

  TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "tessalock_desktop_bridge" / "native.sock";
  std::shared_ptr<PendingAnswers> pending_ = std::make_shared<PendingAnswers>();
  std::shared_ptr<Core> core_;
};

TEST_F(ListenerTest, RequestReachesTheCoreAndItsAnswerComesBack) {
  open(std::make_shared<Core>(), 1h);
  auto reply = std::async(std::launch::async, [&] { return ask("{\"type\":\"unlock\"}\n"); });
  auto asks = core_->wait_for_asks(1);
  EXPECT_EQ(asks[0].dump(), R"({"id":1,"msg":{"type":"unlock"}})");
  EXPECT_FALSE(failed(
      native_answer(*pending_, 1, nlohmann::json::parse(R"({"ok":true,"b":{"z":1,"a":[2]}})"))));
  EXPECT_EQ(reply.get(), "{\"b\":{\"a\":[2],\"z\":1},\"ok\":true}\n");
  EXPECT_FALSE(pending_->take_reply_channel(1));
}

TEST_F(ListenerTest, LinesThatAreNotJsonAreBadRequests) {
  open(std::make_shared<Core>(), 1h);
  // Two of these carry no newline, so the end of the input must end a line as well. A second value
  // or stray text after the first makes the whole line invalid.
  for (const std::string line : {"hello\n", "\n", "", "{\"a\":", "{} {}\n", "[1]x\n"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ask(line), kBadRequest);
  }
  EXPECT_TRUE(core_->asks().empty());
  // Still 1: a refused line uses up no request id.
  EXPECT_EQ(pending_->next_request_id(), 1u);
}

TEST_F(ListenerTest, OnlyTheFirstLineAndAtMost65536BytesAreRead) {
  open(std::make_shared<Core>(/*reachable=*/false), 1h);
  // The locked reply shows that the line passed as JSON: it went to the core, which then reported
  // that it cannot be reached.
  EXPECT_EQ(ask("[1]\nsecond line\n"), kLocked);
  // The first 65,536 bytes are a whole JSON string; what follows is never read.
  std::string value = "\"" + std::string(65'534, 'a') + "\"";
  EXPECT_EQ(ask(value + "trailing text\n"), kLocked);
  // One letter more: the cut after 65,536 bytes drops the closing quote, so what was read is an
  // unfinished string.
  EXPECT_EQ(ask("\"" + std::string(65'535, 'a') + "\"\n"), kBadRequest);
  auto asks = core_->asks();
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0]["msg"], nlohmann::json::array({1}));
  EXPECT_EQ(asks[1]["msg"], nlohmann::json::parse(value));
}

TEST_F(ListenerTest, AnOverLongLineIsAnsweredNotReset) {
  open(std::make_shared<Core>(), 1h);
  // Far more than the socket holds: the sender is still writing when the reply
  // is due, and must be able to finish its line and then read the reply.
  for (const std::string& line :
       {std::string(512 * 1024, 'x') + "\n", std::string(512 * 1024, 'x')}) {
    int fd = testing::connect_to(path_);
    ASSERT_GE(fd, 0);
    std::size_t sent = 0;
    while (sent < line.size()) {
      ssize_t put = ::write(fd, line.data() + sent, line.size() - sent);
      // If the listener closed its end early, write would fail here and sent would stay below the
      // line's size.
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
    // The line is eight times the 65,536 bytes that are used. The rest must still be read and
    // thrown away, because closing a local socket with unread input resets the peer, which could
    // cost it the reply.
    EXPECT_EQ(sent, line.size());
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(testing::read_to_end(fd), kBadRequest);
    ::close(fd);
  }
  EXPECT_TRUE(core_->asks().empty());
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(ListenerTest, RequestsNestedBeyondTheLimitAreBadRequests) {
  open(std::make_shared<Core>(), 1h);
  // One past the limit, then the deepest that fits: 32,768 opening and as many closing brackets
  // make exactly 65,536 bytes, so the refusal comes from the depth and not from a line cut short.
  for (int depth : {kJsonNestingLimit + 1, 32'768}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(ask(nested(depth) + "\n"), kBadRequest);
  }
  EXPECT_TRUE(core_->asks().empty());
  // Nesting at the limit still reaches the core, and its answer comes back.
  std::string deepest = nested(kJsonNestingLimit);
  auto reply = std::async(std::launch::async, [&] { return ask(deepest + "\n"); });
  // From here on this name hides the fixture's method; the lambda above comes before it and still
  // calls the method.
  auto ask = core_->wait_for_asks(1)[0];
  EXPECT_FALSE(failed(native_answer(*pending_, ask["id"].get<std::uint64_t>(), ask["msg"])));
  EXPECT_EQ(reply.get(), deepest + "\n");
}

// A request of a whole line of brackets is answered on a thread whose stack is
// a small fraction of a default one, with a core that writes out what it is
// sent as the application does.
TEST(BridgeRequest, DeepRequestIsRefusedWithoutDeepRecursion) {
  // Carries both the input and the result, since a thread is handed a single pointer. It lives in
  // this frame, so the thread must be joined before the test returns.
  struct Run {
    BridgeContext context;
    std::string line, reply;
  } run{{[](const nlohmann::json& payload) { return !payload.dump().empty(); },
         std::make_shared<PendingAnswers>(), 1ms},
        nested(32'768) + "\n",
        {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 32,768 nested calls of even 16 bytes each need 512 KiB, four times this stack, so handling the
  // brackets by plain recursion would crash here.
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  pthread_t thread;
  auto body = [](void* data) -> void* {
    auto& run = *static_cast<Run*>(data);
    run.reply = reply_to_request(run.context, run.line);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // If the line were let through, the 1 ms wait would run out and give the locked reply, so the
  // test would fail rather than hang.
  EXPECT_EQ(run.reply, kBadRequest);
}

TEST_F(ListenerTest, EmitFailureAnswersLockedWithoutWaiting) {
  open(std::make_shared<Core>(/*reachable=*/false), 1h);  // a wait would outlast the test
  EXPECT_EQ(ask("{}\n"), kLocked);
  EXPECT_FALSE(pending_->take_reply_channel(1));
}

TEST_F(ListenerTest, NoAnswerIsLockedAndALateAnswerIsIgnored) {
  open(std::make_shared<Core>(), 50ms);
  EXPECT_EQ(ask("{\"type\":\"unlock\"}\n"), kLocked);
  ASSERT_EQ(core_->asks().size(), 1u);
  // The request that timed out has removed its own entry, which is why the late answer below finds
  // nobody waiting.
  EXPECT_FALSE(pending_->take_reply_channel(1));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(native_answer(*pending_, 1, {{"ok", true}})));
  // The next request is served as usual and gets the next id.
  auto reply = std::async(std::launch::async, [&] { return ask("{}\n"); });
  // This request gets no answer either and ends after 50 ms. The future from std::async waits for
  // its thread when destroyed, so the call is over before the fixture's members go.
  EXPECT_EQ(core_->wait_for_asks(2)[1]["id"], 2);
}

TEST_F(ListenerTest, ConcurrentRequestsAreAnsweredIndependently) {
  open(std::make_shared<Core>(), 1h);
  auto first = std::async(std::launch::async, [&] { return ask("{\"n\":\"a\"}\n"); });
  auto second = std::async(std::launch::async, [&] { return ask("{\"n\":\"b\"}\n"); });
  auto asks = core_->wait_for_asks(2);
  std::vector<std::uint64_t> ids{asks[0]["id"].get<std::uint64_t>(),
                                 asks[1]["id"].get<std::uint64_t>()};
  // Which connection is served first is not fixed, so the ids are compared in sorted order.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2}));
  // Answer in the opposite order of arrival, each with its own request echoed.
  for (auto ask = asks.rbegin(); ask != asks.rend(); ++ask)
    EXPECT_FALSE(
        failed(native_answer(*pending_, (*ask)["id"].get<std::uint64_t>(), (*ask)["msg"])));
  EXPECT_EQ(first.get(), "{\"n\":\"a\"}\n");
  EXPECT_EQ(second.get(), "{\"n\":\"b\"}\n");
}

TEST_F(ListenerTest, StaleSocketIsReplacedAndTheFolderMadePrivate) {
  std::filesystem::create_directories(path_.parent_path());
  ::chmod(path_.parent_path().c_str(), 0755);
  // Closing a bound local socket leaves its file behind, and a new bind to that path fails until
  // the file is removed.
  int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = testing::address_of(path_);
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  open(std::make_shared<Core>(), 1h);
  struct stat folder {};
  ASSERT_EQ(::stat(path_.parent_path().c_str(), &folder), 0);
  // The folder began as 0755: an existing folder must also lose its access for group and others.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(ask("hello\n"), kBadRequest);
}

TEST_F(ListenerTest, UnusableFoldersAndPathsAreReported) {
  auto context = std::make_shared<const BridgeContext>(BridgeContext{unreachable_core, pending_});
  // A file where the folder should be.
  std::ofstream(dir_.path() / "tessalock_desktop_bridge") << "x";
  EXPECT_EQ(failure_of(open_bridge_listener_at(path_, context)), "Not a directory (os error 20)");
  // A folder reached through a symbolic link.
  std::filesystem::create_directory(dir_.path() / "elsewhere");
  std::filesystem::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "link");
  EXPECT_EQ(failure_of(open_bridge_listener_at(dir_.path() / "link" / "native.sock", context)),
            "Not a directory (os error 20)");
  // One byte longer than a local socket address holds; exactly as long is fine.
  std::string base = dir_.path().string() + "/";
  auto at_length = [&](std::size_t length) {
    // The 2 stands for the f and the slash after it. With a base of 20 bytes and a length of 108,
    // 86 letters follow: 20 + 2 + 86 = 108. A length below the base plus 2 would wrap around.
    return std::filesystem::path(base + "f") / std::string(length - base.size() - 2, 's');
  };
  auto too_long = at_length(kSocketPathLimit + 1);
  EXPECT_EQ(failure_of(open_bridge_listener_at(too_long, context)),
            "the socket path " + too_long.string() + " is longer than 108 bytes");
  auto longest = at_length(kSocketPathLimit);
  // On Linux a local socket address has 108 bytes for the path, so this one fills it with no room
  // for a closing zero byte.
  ASSERT_EQ(longest.string().size(), 108u);
  EXPECT_EQ(failure_of(open_bridge_listener_at(longest, context)), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_socket(longest));
}

TEST_F(ListenerTest, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0 || testing::nobody() == nullptr) GTEST_SKIP() << "needs root and nobody";
  std::filesystem::create_directories(path_.parent_path());
  ::chown(path_.parent_path().c_str(), testing::nobody()->pw_uid, testing::nobody()->pw_gid);
  auto context = std::make_shared<const BridgeContext>(BridgeContext{unreachable_core, pending_});
  EXPECT_EQ(failure_of(open_bridge_listener_at(path_, context)),
            "the folder " + path_.parent_path().string() + " belongs to another user");
}

// The listener runs as nobody in a folder of its own; root passes the
// folder's permissions but is another user, so it gets no reply, while a
// client of nobody is served.
TEST_F(ListenerTest, PeerOfAnotherUserIsClosedWithoutReply) {
  if (::geteuid() != 0 || testing::nobody() == nullptr) GTEST_SKIP() << "needs root and nobody";
  ::chmod(dir_.path().c_str(), 0755);
  std::filesystem::create_directories(path_.parent_path());
  ::chown(path_.parent_path().c_str(), testing::nobody()->pw_uid, testing::nobody()->pw_gid);
  // Carries one byte from the child to the parent. The blocking read below keeps the parent from
  // connecting before the listener is open.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t listener = testing::fork_as_nobody([&] {
    auto context = std::make_shared<const BridgeContext>(BridgeContext{unreachable_core, pending_});
    bool opened = !failure_of(open_bridge_listener_at(path_, context)).has_value();
    ::write(ready[1], opened ? "y" : "n", 1);
    ::pause();
    return 0;
  });
  char opened = 0;
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y');

  int connection = testing::connect_to(path_);
  ASSERT_GE(connection, 0);  // connected: it is the listener that refuses
  testing::send_text(connection, "hello\n");
  // Empty rather than the bad request reply: a peer of another user is not even told that its line
  // was invalid.
  EXPECT_EQ(testing::read_to_end(connection), "");
  ::close(connection);

  // The same line sent by the listener's own user does get a reply, so the user made the
  // difference above. The child compares the reply itself and passes the result back as its exit
  // status.
  pid_t client = testing::fork_as_nobody(
      [&] { return testing::exchange(path_, "hello\n") == kBadRequest ? 0 : 1; });
  EXPECT_EQ(testing::wait_for(client), 0);
  ::kill(listener, SIGKILL);
  testing::wait_for(listener);
}

TEST_F(ListenerTest, NoAnswerWithinTenSecondsIsLocked) {
  // The listener is opened without a path here, so this variable leads it to the same socket as
  // path_, where ask connects.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().string());
  auto core = std::make_shared<Core>();
  ASSERT_EQ(failure_of(open_bridge_listener(core->emitter(), pending_)), std::nullopt);
  auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(ask("{}\n"), kLocked);
  // Only the lower bound is checked, as a busy machine may deliver the reply later.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_EQ(core->asks().size(), 1u);
}

}  // namespace
}  // namespace tessalock::native
