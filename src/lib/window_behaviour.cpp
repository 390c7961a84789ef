/*
 * Turns tray choices, the global shortcut and a second start into shown windows, page events or an
 * exit. A close request only hides its window, so show_window can bring the same one back later.
 * The shortcut's key time travels through the app: on_global_shortcut stores it and show_window
 * takes it when it sets the focus.
 */
#include "lib/window_behaviour.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>

#include "events/native_events.h"
#include "typing/previous.h"

namespace tessalock {

void show_window(shell::App& app, std::string_view label) {
  shell::Window* window = app.window(label);
  if (window == nullptr) return;
  window->unminimize();
  window->show();
  window->set_focus(app.take_pending_activation());
}

void open_quick(shell::App& app) {
  // Cleared before "quick" is shown, so a window remembered from an earlier opening is already
  // forgotten when the page gets its event.
  if (auto previous = app.state<typing::Previous>()) {
    std::lock_guard lock(previous->lock);
    previous->window.reset();
  }
  show_window(app, "quick");
  app.emit_to("quick", std::string(shell::kQuickOpenEvent), {{"canType", typing_available()}});
}

// A session type of "wayland" answers false even with DISPLAY set, as is common there for
// XWayland. WAYLAND_DISPLAY counts by being set at all, even to an empty value.
bool typing_available() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (session != nullptr && g_utf8_validate(session, -1, nullptr) &&
      std::string_view(session) == "wayland")
    return false;
  if (std::getenv("WAYLAND_DISPLAY") != nullptr) return false;
  return std::getenv("DISPLAY") != nullptr;
}

void on_tray_menu(shell::App& app, const std::string& item_id) {
  if (item_id == "open") {
    show_window(app, "main");
  } else if (item_id == "quick") {
    open_quick(app);
  } else if (item_id == "lock") {
    app.emit_to("main", std::string(shell::kTrayLockEvent), nullptr);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void on_global_shortcut(shell::App& app, const shell::ShortcutEvent& event) {
  if (event.state != shell::ShortcutState::Pressed) return;
  // The key event's time lets the window manager give "quick" the focus.
  app.set_pending_activation({{}, event.timestamp});
  open_quick(app);
}

void on_window_event(shell::App&, shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close();
  window.hide();
}

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  show_window(app, "main");
}

}  // namespace tessalock
