// Round trips over the browser-extension bridge, side by side:
//   relay process  the executable started in the host mode, one message in,
//                  through the listener and an answerer, the answer out;
//   listener       a client in this process through the same listener;
//   bare socket    a client and a plain line-echoing socket server.
// The answerer stands in for the main window: a thread that takes each
// "native-ask" from a queue and answers it with native_answer.
// Usage: bridge_bench <tessalock executable> [relay runs] [in-process runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native/bridge_listener.h"
#include "native/fd.h"
#include "native/stream_io.h"

extern char** environ;

namespace {

using namespace tessalock::native;
using Clock = std::chrono::steady_clock;

const std::string kRequest = R"({"type":"unlock","origin":"https://example.test"})";
const std::string kAnswer = R"({"key":"0123456789abcdef0123456789abcdef","ok":true})";

// Works in release builds too, unlike assert, so calls with side effects can stand in its
// argument. It ends the whole process, even when a detached thread calls it.
void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "bridge_bench: %s failed\n", what);
  std::exit(1);
}

// The main window's stand-in: answers each ask on a thread of its own, which
// shares the queue and outlives this handle.
class Answerer {
 public:
  // The thread holds its own shared pointers to the queue and the pending answers, so both stay
  // alive after this object is gone. Its loop has no exit; the end of the process stops it.
  explicit Answerer(std::shared_ptr<PendingAnswers> pending) {
    std::thread([queue = queue_, pending = std::move(pending)] {
      for (;;) {
        std::unique_lock lock(queue->mutex);
        // The predicate covers both a spurious wake-up and an id queued before the thread began to
        // wait, whose notification nobody heard.
        queue->ready.wait(lock, [&] { return !queue->ids.empty(); });
        std::uint64_t id = queue->ids.front();
        queue->ids.pop_front();
        // Unlocked before answering, so that the emitter can queue further ids while native_answer
        // runs.
        lock.unlock();
        require(native_answer(*pending, id, nlohmann::json::parse(kAnswer)).ok(), "native_answer");
      }
    }).detach();
  }
  // The returned function owns a share of the queue and may be called from other threads. It keeps
  // just the payload's id, since the answer is the same for each request, and returns true once
  // the id is queued.
  EmitAsk emitter() const {
    return [queue = queue_](const nlohmann::json& payload) {
      std::lock_guard lock(queue->mutex);
      queue->ids.push_back(payload["id"].get<std::uint64_t>());
      queue->ready.notify_one();
      return true;
    };
  }

 private:
  // The mutex guards ids; ready is signalled after each push.
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::uint64_t> ids;
  };
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

// A socket server that answers each line with kAnswer, nothing else.
void serve_bare(const std::filesystem::path& path) {
  int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds; the zeroed address then supplies the
  // terminating null.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  require(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  // Listening starts before the function returns, so a client may connect at once: the backlog
  // holds it until the thread accepts.
  require(::listen(server, 128) == 0, "listen");
  std::thread([server] {
    for (;;) {
      Fd connection(::accept4(server, nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection) continue;
      // The thread takes over the descriptor, which is closed when its lambda is destroyed. A
      // connection therefore serves one request, as socket_round_trip expects.
      std::thread([connection = std::move(connection)] {
        if (read_line(connection.get()).ok()) (void)write_all(connection.get(), kAnswer + "\n");
      }).detach();
    }
  }).detach();
}

// Opens a new connection for each trip, so connecting is part of the measured time. A failed read
// gives an empty string, which measure rejects because it doesn't begin with kAnswer.
std::string socket_round_trip(const std::filesystem::path& path) {
  Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  require(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
          "connect");
  require(write_all(client.get(), kRequest + "\n").ok(), "request");
  auto line = read_line(client.get());
  return line.ok() ? line.value() : "";
}

// Plays the browser's part in native messaging: a 32-bit length in the machine's byte order, then
// the JSON text. kRequest has 49 bytes, so 53 go into the pipe. The time covers starting the
// process, the exchange and the process's exit.
std::string relay_round_trip(const char* executable) {
  std::uint32_t length = kRequest.size();
  std::string input(reinterpret_cast<const char*>(&length), 4);
  input += kRequest;
  int in[2], out[2];
  require(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipes");
  require(write_all(in[1], input).ok(), "message");  // fits the pipe's buffer
  ::close(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies. The child thus keeps the pipe ends as its stdin and
  // stdout, while the four original descriptors close on exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // A browser passes the calling extension's origin as the first argument.
  char* argv[] = {const_cast<char*>(executable),
                  const_cast<char*>("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"),
                  nullptr};
  pid_t child;
  require(::posix_spawn(&child, executable, &actions, nullptr, argv, environ) == 0, "spawn");
  // The parent's copies of the child's pipe ends must be closed before the read loop: read reports
  // the end of output only when no write end is open, so keeping out[1] would block it forever.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  ::close(out[0]);
  // Reaps the child, so that hundreds of runs leave no zombies. The exit status isn't examined;
  // the answer's text decides.
  int status;
  ::waitpid(child, &status, 0);
  // Drops the answer's own length prefix. Output shorter than that becomes an empty string and
  // fails the check in measure.
  return output.size() >= 4 ? output.substr(4) : "";
}

struct Row {
  const char* name;
  int runs;
  std::function<std::string()> round_trip;
};

void measure(const Row& row) {
  std::vector<double> micros;
  for (int i = 0; i < row.runs; ++i) {
    auto start = Clock::now();
    std::string answer = row.round_trip();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // Checked after the clock has stopped. Only the beginning has to match, so text after kAnswer
    // is accepted.
    require(answer.rfind(kAnswer, 0) == 0, row.name);
  }
  std::sort(micros.begin(), micros.end());
  // Picks from the sorted times by truncated index: with 200 runs, 0.5 gives index 100 and 0.99
  // gives index 198. The min keeps the index from passing the last element.
  auto at = [&](double share) {
    return micros[std::min(micros.size() - 1, std::size_t(share * micros.size()))];
  };
  std::printf("%-14s %6d %12.1f %12.1f\n", row.name, row.runs, at(0.5), at(0.99));
}

}  // namespace

int main(int argc, char** argv) {
  require(argc >= 2, "usage: bridge_bench <tessalock executable> [relay runs] [in-process runs]");
  int relay_runs = argc > 2 ? std::atoi(argv[2]) : 200;
  int local_runs = argc > 3 ? std::atoi(argv[3]) : 5000;
  // Writing to a closed socket or pipe then returns an error that the callers can check, instead
  // of killing the benchmark.
  std::signal(SIGPIPE, SIG_IGN);

  // mkdtemp replaces the X's in place, so this must be a writable array. The folder becomes
  // XDG_RUNTIME_DIR before the listener opens, and the relay processes inherit it through environ.
  char pattern[] = "/tmp/bridge-bench-XXXXXX";
  std::filesystem::path runtime = ::mkdtemp(pattern);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  auto pending = std::make_shared<PendingAnswers>();
  Answerer answerer(pending);
  require(open_bridge_listener(answerer.emitter(), pending).ok(), "open_bridge_listener");
  auto bridge = runtime / "tessalock_desktop_bridge" / "native.sock";
  auto bare = runtime / "bare.sock";
  serve_bare(bare);

  // Warm-up: page cache, dynamic loader, first threads.
  for (int i = 0; i < 5; ++i) relay_round_trip(argv[1]), socket_round_trip(bridge);

  std::printf("%-14s %6s %12s %12s\n", "round trip", "runs", "median µs", "p99 µs");
  measure({"relay process", relay_runs, [&] { return relay_round_trip(argv[1]); }});
  measure({"listener", local_runs, [&] { return socket_round_trip(bridge); }});
  measure({"bare socket", local_runs, [&] { return socket_round_trip(bare); }});
  std::filesystem::remove_all(runtime);
  return 0;
}
