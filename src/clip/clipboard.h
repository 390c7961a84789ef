// Copying a secret to the system clipboard: marked so that clipboard managers
// and history tools leave it out, and cleared again after a bounded delay
// unless the clipboard has changed in the meantime.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "lib/outcome.h"

typedef struct _GtkClipboard GtkClipboard;

namespace tessalock::clip {

struct ClipboardSlot {
  // The display's CLIPBOARD selection; like all of GTK, touched on the main
  // thread only, which also serialises every write, read and clear.
  GtkClipboard* clipboard = nullptr;
  // +1 for every successful copy; a clearing thread acts only while the
  // counter still shows its own copy.
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
};

// Runs `check` on the main thread once `delay` has passed. The check holds
// everything it needs; the timer only decides when.
using ClearTimer =
    std::function<void(std::chrono::milliseconds delay, std::function<void()> check)>;

// The application's timer: a thread of its own sleeps through the delay (a
// hidden page's timers are throttled, this one is not) and hands the check
// to the main loop.
ClearTimer sleeping_timer();

// Registered empty at start; the first successful opening fills the slot for
// the rest of the process.
struct ClipboardState {
  std::mutex lock;
  std::optional<ClipboardSlot> slot;
  ClearTimer timer = sleeping_timer();
};

// The clearing delay raised to 1 s or lowered to 2 min.
std::chrono::milliseconds bounded_clear_delay(std::uint64_t clear_after_ms);

// Puts `value` on the clipboard with the concealed marker and sets the
// state's timer to clear it after the bounded delay if it still holds
// `value` and no later copy happened. Main thread only.
Outcome<std::monostate> clip_copy(ClipboardState& state, const std::string& value,
                                  std::uint64_t clear_after_ms);

}  // namespace tessalock::clip
