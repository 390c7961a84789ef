// How the windows behave: they are only ever shown and hidden, never closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "plugins/shortcut_plugin.h"

namespace tessalock {

// Unminimizes, shows and focuses the window with this label; nothing when
// there is none. Safe from any thread.
void show_window(shell::App& app, std::string_view label);

// Opens the quick-search window: forgets the previous window, shows "quick"
// and tells its page whether typing is possible. Safe from any thread.
void open_quick(shell::App& app);

// Whether typing into other applications is possible in this session: not
// under Wayland, and only with an X display.
bool typing_available();

// The tray menu's items: "open", "quick", "lock" and "quit".
void on_tray_menu(shell::App& app, const std::string& item_id);

// The global shortcut opens the quick-search window when pressed.
void on_global_shortcut(shell::App& app, const shell::ShortcutEvent& event);

// A close request hides the window instead.
void on_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& event);

// A later start of the application shows the main window.
void on_second_instance(shell::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace tessalock
