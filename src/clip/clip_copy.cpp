/*
 * Writes a secret to the clipboard and schedules its removal. Each successful copy takes the next
 * generation number, and the check handed to the timer carries that number with the text, so a
 * later copy makes earlier checks do nothing.
 */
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

}  // namespace

ClearTimer sleeping_timer() {
  return [](std::chrono::milliseconds delay, std::function<void()> check) {
    std::thread([delay, check = std::move(check)]() mutable {
      // Resumes by itself after a signal until the whole delay has passed.
      std::this_thread::sleep_for(delay);
      // The check makes GTK calls, so the sleeping thread only passes it on and never runs it.
      shell::post_to_main(std::move(check));
    }).detach();
  };
}

std::chrono::milliseconds bounded_clear_delay(std::uint64_t clear_after_ms) {
  // Clamping before the conversion keeps huge unsigned values from overflowing the signed
  // duration: 0 gives 1000 ms, 30000 stays, 500000 gives 120000 ms.
  return std::chrono::milliseconds(std::clamp(clear_after_ms, kShortestClearMs, kLongestClearMs));
}

Outcome<std::monostate> clip_copy(ClipboardState& state, const std::string& value,
                                  std::uint64_t clear_after_ms) {
  std::lock_guard guard(state.lock);
  // A failed opening leaves the slot empty, so the next copy tries again.
  if (!state.slot) {
    GtkClipboard* clipboard = open_system_clipboard();
    if (clipboard == nullptr) return Failure{std::string(kClipboardError) + "no display"};
    state.slot = ClipboardSlot{clipboard, std::make_shared<std::atomic<std::uint64_t>>(0)};
  }
  ClipboardSlot& slot = *state.slot;
  if (auto written = write_concealed(slot.clipboard, value); failed(written))
    return Failure{std::string(kClipboardError) + written.failure().text};

  // Reached only after a successful write, so a failed one leaves the previous copy's clearing in
  // force. If copies 1 and 2 follow each other, check 1 finds the counter at 2 and stops.
  const std::uint64_t mine = ++*slot.generation;
  state.timer(bounded_clear_delay(clear_after_ms), [text = value, clipboard = slot.clipboard,
                                                    generation = slot.generation, mine] {
    clear_if_holding(clipboard, text, [generation, mine] { return generation->load() == mine; });
  });
  return std::monostate{};
}

}  // namespace tessalock::clip
