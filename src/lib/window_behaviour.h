// How the windows behave: they are only ever shown and hidden, never closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace tessalock {

// Unminimizes, shows and focuses the window with this label; nothing when
// there is none. Safe from any thread.
void show_window(shell::App& app, std::string_view label);

// A close request hides the window instead.
void on_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& event);

// A later start of the application shows the main window.
void on_second_instance(shell::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace tessalock
