#include "lib/window_behaviour.h"

namespace tessalock {

void show_window(shell::App& app, std::string_view label) {
  shell::Window* window = app.window(label);
  if (window == nullptr) return;
  window->unminimize();
  window->show();
  window->set_focus(app.take_pending_activation());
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
