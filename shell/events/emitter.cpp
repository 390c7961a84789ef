/*
 * Builds a script that calls the page's dispatcher with the event's name and payload as JSON
 * literals, and runs it without waiting for a result.
 */
#include "events/emitter.h"

#include <webkit2/webkit2.h>

namespace tessalock::shell {

void deliver_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload) {
  // ASCII-only JSON is a valid script literal whatever the texts hold.
  const auto literal = [](const nlohmann::json& value) {
    // Invalid UTF-8 becomes the replacement character instead of making dump throw.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  // A page without the dispatcher skips the call, and the event is lost silently.
  std::string script = "window.__tessalockEvents && window.__tessalockEvents.dispatch(" +
                       literal(event) + ", " + literal(payload) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tessalock::shell
