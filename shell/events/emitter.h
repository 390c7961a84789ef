#pragma once

#include <nlohmann/json.hpp>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tessalock::shell {

// Delivers an event to the page of a web view (main thread only). The page's
// start-up script dispatches it to the handlers the page registered; the
// window may be hidden.
void deliver_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload);

}  // namespace tessalock::shell
