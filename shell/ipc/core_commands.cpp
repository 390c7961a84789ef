/*
 * Serves the keys that begin with "core:" by splitting them into an area and a command. The event
 * area passes page events on through the App, and the window area acts on the window that made the
 * call. Both helpers return true once they have answered and false for a command they do not know,
 * which becomes a "not supported" rejection.
 */
#include "ipc/core_commands.h"

#include "app/app.h"
#include "events/native_events.h"

namespace tessalock::shell {
namespace {

std::optional<std::string> string_field(const Invocation& call, const char* key) {
  const nlohmann::json* args = call.json();
  if (args == nullptr || !args->is_object()) return std::nullopt;
  auto found = args->find(key);
  if (found == args->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A missing payload becomes JSON null, so an event without data can still be sent.
nlohmann::json payload_of(const Invocation& call) {
  const nlohmann::json* args = call.json();
  if (args == nullptr || !args->is_object() || !args->contains("payload")) return nullptr;
  return args->at("payload");
}

bool event_command(App& app, std::string_view command, Invocation& call) {
  auto& responder = *call.responder;
  if (command == "listen" || command == "unlisten") {
    // Handlers live in the page; native delivery reaches every window.
    responder.resolve(nullptr);
    return true;
  }
  auto event = string_field(call, "event");
  if (!event || event->empty()) {
    responder.reject("invalid args `event` for command `" + call.key + "`: missing text");
    return true;
  }
  // Tested before any delivery, so that a page cannot pass its own event off as one the
  // application sent.
  if ((command == "emit" || command == "emit_to") && !page_may_emit(*event)) {
    responder.reject("refused: the event `" + *event + "` is sent by the application only");
    return true;
  }
  if (command == "emit") {
    app.emit(*event, payload_of(call));
  } else if (command == "emit_to") {
    auto target = string_field(call, "target");
    if (!target) {
      responder.reject("invalid args `target` for command `" + call.key + "`: missing text");
      return true;
    }
    app.emit_to(*target, *event, payload_of(call));
  } else {
    return false;
  }
  responder.resolve(nullptr);
  return true;
}

bool window_command(App& app, std::string_view command, Invocation& call) {
  Window* window = app.window(call.window);
  if (window == nullptr) return false;
  if (command == "show") {
    window->show();
  } else if (command == "hide") {
    window->hide();
  } else if (command == "set_focus") {
    window->set_focus(app.take_pending_activation());
  } else if (command == "is_visible") {
    // This command has a value to return, so it answers here and skips the shared null answer
    // below.
    call.responder->resolve(window->is_visible());
    return true;
  } else {
    return false;
  }
  call.responder->resolve(nullptr);
  return true;
}

}  // namespace

bool invoke_core_command(App& app, Invocation& call) {
  std::string_view key = call.key;
  auto bar = key.find('|');
  if (bar == std::string_view::npos) return false;
  // dispatch() has matched "core:", so 5 characters can be skipped: "core:event|emit" has its bar
  // at 10, which gives "event" and "emit".
  std::string_view area = key.substr(5, bar - 5);
  std::string_view command = key.substr(bar + 1);
  bool handled = false;
  if (area == "event") handled = event_command(app, command, call);
  if (area == "window") handled = window_command(app, command, call);
  if (!handled) call.responder->reject("not supported: " + call.key);
  // True after a rejection too, since the call has been answered.
  return true;
}

}  // namespace tessalock::shell
