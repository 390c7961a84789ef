// GTK and WebKit may only be touched from the thread that runs the main loop.
// Work that starts elsewhere (sockets, timers, other processes) is handed over
// with these helpers.
#pragma once

#include <functional>

namespace tessalock::shell {

// Runs `work` on the main loop's thread: at once when already there, else
// as soon as the loop is idle.
void run_on_main(std::function<void()> work);

// Always queues `work` for a later turn of the main loop, from any thread.
void post_to_main(std::function<void()> work);

bool on_main_thread();

// Marks the calling thread as the main loop's thread; called once at start.
void adopt_main_thread();

}  // namespace tessalock::shell
