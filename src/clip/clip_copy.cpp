#include <algorithm>
#include <thread>

#include "app/main_thread.h"
#include "clip/clipboard.h"
#include "clip/system_clipboard.h"

namespace tessalock::clip {
namespace {

constexpr std::uint64_t kShortestClearMs = 1'000;
constexpr std::uint64_t kLongestClearMs = 120'000;
constexpr const char* kClipboardError = "Unknown error while interacting with the clipboard: ";

// What one clearing thread owns.
struct ClearJob {
  std::string text;
  std::chrono::milliseconds delay;
  GtkClipboard* clipboard;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::uint64_t copy_generation;
};

void clear_clipboard_later(ClearJob job) {
  // Resumes by itself after a signal until the whole delay has passed.
  std::this_thread::sleep_for(job.delay);
  shell::post_to_main([job = std::move(job)] {
    auto still_current = [generation = job.generation, mine = job.copy_generation] {
      return generation->load() == mine;
    };
    clear_if_holding(job.clipboard, job.text, still_current);
  });
}

}  // namespace

std::chrono::milliseconds bounded_clear_delay(std::uint64_t clear_after_ms) {
  return std::chrono::milliseconds(std::clamp(clear_after_ms, kShortestClearMs, kLongestClearMs));
}

Outcome<std::monostate> clip_copy(ClipboardState& state, const std::string& value,
                                  std::uint64_t clear_after_ms) {
  std::lock_guard guard(state.lock);
  if (!state.slot) {
    GtkClipboard* clipboard = open_system_clipboard();
    if (clipboard == nullptr) return Failure{std::string(kClipboardError) + "no display"};
    state.slot = ClipboardSlot{clipboard, std::make_shared<std::atomic<std::uint64_t>>(0)};
  }
  ClipboardSlot& slot = *state.slot;
  if (auto written = write_concealed(slot.clipboard, value); failed(written))
    return Failure{std::string(kClipboardError) + written.failure().text};

  std::uint64_t generation = ++*slot.generation;
  std::thread(clear_clipboard_later, ClearJob{value, bounded_clear_delay(clear_after_ms),
                                              slot.clipboard, slot.generation, generation})
      .detach();
  return std::monostate{};
}

}  // namespace tessalock::clip
