// Copies on a real display, read back by another program (xclip) while this
// process's main loop serves the clipboard.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "clip/clipboard.h"
#include "clip/system_clipboard.h"

namespace tessalock::clip {
namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One state for the whole process, as in the app: older clearing checks of
// earlier cases stay bound to the same generation counter.
ClipboardState state;

// Runs the main loop until `done` or the time-out.
void run_until(const bool& done, milliseconds limit = milliseconds(10'000)) {
  auto deadline = Clock::now() + limit;
  // Wakes the loop now and then so that the time-out is noticed.
  guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

void run_for(milliseconds span) {
  bool done = false;
  g_timeout_add(
      static_cast<guint>(span.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &done);
  run_until(done, span + milliseconds(1'000));
}

struct Run {
  bool stalled = false;
  bool done = false;
  bool succeeded = false;
  std::string out;
};

// Runs xclip on the CLIPBOARD selection without blocking the main loop, which
// must keep answering xclip's requests. `input` is written to its stdin.
struct Run;
Run xclip_once(std::vector<const char*> args, const std::optional<std::string>& input,
               bool last_try);

// xclip itself can stall for good when the selection changes hands during its
// request (on a loaded machine): such a run is tried once more.
Run xclip(std::vector<const char*> args, const std::optional<std::string>& input = std::nullopt) {
  Run run = xclip_once(args, input, false);
  return run.stalled ? xclip_once(args, input, true) : run;
}

Run xclip_once(std::vector<const char*> args, const std::optional<std::string>& input,
               bool last_try) {
  args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
  args.push_back(nullptr);
  // xclip -i leaves a child behind that serves the selection: give it no
  // output pipe to hold open.
  int flags = G_SUBPROCESS_FLAGS_STDERR_SILENCE;
  flags |= input ? G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE
                 : G_SUBPROCESS_FLAGS_STDOUT_PIPE;
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(args.data(), GSubprocessFlags(flags), &error);
  if (process == nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  GBytes* stdin_bytes = input ? g_bytes_new(input->data(), input->size()) : nullptr;
  Run run;
  g_subprocess_communicate_async(
      process, stdin_bytes, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* run = static_cast<Run*>(data);
        auto* process = G_SUBPROCESS(source);
        GBytes* out = nullptr;
        if (g_subprocess_communicate_finish(process, result, &out, nullptr, nullptr)) {
          run->succeeded =
              g_subprocess_get_if_exited(process) && g_subprocess_get_exit_status(process) == 0;
          if (out != nullptr) {
            gsize size = 0;
            auto* bytes = static_cast<const char*>(g_bytes_get_data(out, &size));
            run->out.assign(bytes == nullptr ? "" : bytes, size);
            g_bytes_unref(out);
          }
        }
        run->done = true;
      },
      &run);
  run_until(run.done);
  if (!run.done) {
    if (last_try) ADD_FAILURE() << "xclip did not finish";
    g_subprocess_force_exit(process);
    run_until(run.done);
    run.stalled = true;
  }
  if (stdin_bytes != nullptr) g_bytes_unref(stdin_bytes);
  g_object_unref(process);
  return run;
}

// The clipboard's text as another program sees it; nullopt when it holds none.
std::optional<std::string> clipboard_text(const char* target = "UTF8_STRING") {
  Run run = xclip({"-o", "-t", target});
  return run.succeeded ? std::optional(run.out) : std::nullopt;
}

bool offers_hint() {
  return clipboard_text("TARGETS").value_or("").find(kPasswordManagerHint) != std::string::npos;
}

void copy_elsewhere(const std::string& text) {
  ASSERT_TRUE(xclip({"-i"}, text).succeeded);
  // The background xclip takes the selection a moment after its parent ends.
  auto deadline = Clock::now() + milliseconds(5'000);
  while (offers_hint() && Clock::now() < deadline) run_for(milliseconds(20));
  ASSERT_FALSE(offers_hint());
  ASSERT_EQ(clipboard_text(), text);
}

// The clearing timer on a clock of the test's own: a check runs, on this
// (the main) thread, when the clock is moved past its time.
class FakeTimer {
 public:
  ClearTimer timer() {
    return [this](milliseconds delay, std::function<void()> check) {
      delays.push_back(delay);
      due_.push_back({now_ + delay, std::move(check)});
    };
  }

  void advance(milliseconds by) {
    now_ += by;
    std::erase_if(due_, [this](Due& due) {
      if (due.at > now_) return false;
      due.check();
      return true;
    });
  }

  std::vector<milliseconds> delays;

 private:
  struct Due {
    milliseconds at;
    std::function<void()> check;
  };
  milliseconds now_{0};
  std::vector<Due> due_;
};

FakeTimer fake_clock;

// Whether the clipboard gets emptied; a check that asks another program for
// its text needs a few turns of the main loop.
bool cleared() {
  auto deadline = Clock::now() + milliseconds(5'000);
  while (Clock::now() < deadline) {
    if (!clipboard_text()) return true;
    run_for(milliseconds(20));
  }
  return false;
}

void copy(const std::string& value, std::uint64_t clear_after_ms) {
  auto outcome = clip_copy(state, value, clear_after_ms);
  ASSERT_FALSE(failed(outcome)) << std::get<Failure>(outcome).text;
}

TEST(ClipCopy, TheCopyIsConcealedAndClearedAfterTheBoundedDelay) {
  const struct {
    std::uint64_t asked;
    milliseconds used;
  } cases[] = {{0, milliseconds(1'000)},
               {999, milliseconds(1'000)},
               {1'000, milliseconds(1'000)},
               {120'001, milliseconds(120'000)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    std::string value = "pässwörd " + std::to_string(c.asked);
    copy(value, c.asked);
    ASSERT_FALSE(fake_clock.delays.empty());
    EXPECT_EQ(fake_clock.delays.back(), c.used);

    EXPECT_EQ(clipboard_text(), value);
    EXPECT_EQ(clipboard_text("text/plain;charset=utf-8"), value);
    EXPECT_EQ(clipboard_text(kPasswordManagerHint), "secret");
    EXPECT_TRUE(offers_hint());

    fake_clock.advance(c.used - milliseconds(1));
    EXPECT_EQ(clipboard_text(), value) << "cleared early";
    fake_clock.advance(milliseconds(1));
    EXPECT_TRUE(cleared()) << "never cleared";
  }
}

TEST(ClipCopy, TheEmptyTextIsClearedLikeAnyOther) {
  copy("", 1'000);
  EXPECT_EQ(clipboard_text(), "");
  EXPECT_TRUE(offers_hint());
  fake_clock.advance(milliseconds(1'000));
  EXPECT_TRUE(cleared());
}

TEST(ClipCopy, AnOlderCopyDoesNotClearALaterOneOfTheSameText) {
  copy("same", 1'000);
  copy("same", 4'000);
  fake_clock.advance(milliseconds(2'000));
  EXPECT_EQ(clipboard_text(), "same");
  fake_clock.advance(milliseconds(2'000));
  EXPECT_TRUE(cleared());
}

TEST(ClipCopy, AnotherProgramsTextIsLeftAlone) {
  copy("mine", 1'000);
  copy_elsewhere("theirs");
  fake_clock.advance(milliseconds(1'000));
  // The check asks the other program for its text: give it the time of two
  // requests of another client to be answered and acted on.
  EXPECT_EQ(clipboard_text(), "theirs");
  EXPECT_EQ(clipboard_text(), "theirs");
}

TEST(ClipCopy, EqualTextFromAnotherProgramIsClearedToo) {
  copy("twice", 2'000);
  copy_elsewhere("twice");
  fake_clock.advance(milliseconds(1'999));
  EXPECT_EQ(clipboard_text(), "twice");
  fake_clock.advance(milliseconds(1));
  EXPECT_TRUE(cleared());
}

// The application's own timer, once: a real second on the wall clock.
TEST(ClipCopy, TheApplicationsTimerClearsAfterTheDelay) {
  state.timer = sleeping_timer();
  const auto copied = Clock::now();
  copy("on the wall clock", 0);
  EXPECT_EQ(clipboard_text(), "on the wall clock");
  EXPECT_TRUE(cleared());
  EXPECT_GE(Clock::now() - copied, milliseconds(1'000));
  state.timer = fake_clock.timer();
}

}  // namespace
}  // namespace tessalock::clip

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  tessalock::clip::state.timer = tessalock::clip::fake_clock.timer();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
