/*
 * Picks who serves a call by the prefix of its key, and rejects the call when that server returns
 * false or does not exist.
 */
#include "ipc/dispatcher.h"

#include "app/app.h"
#include "ipc/core_commands.h"

namespace tessalock::shell {

void dispatch(App& app, Invocation invocation) {
  auto responder = invocation.responder;
  bool handled = false;
  const std::string& key = invocation.key;
  if (key.starts_with("core:")) {
    handled = invoke_core_command(app, invocation);
  } else if (key.starts_with("plugin:")) {
    auto bar = key.find('|');
    if (bar != std::string::npos) {
      // "plugin:http|open" has its bar at 11, so the name is "http" and the command "open".
      std::string name = key.substr(7, bar - 7);
      std::string command = key.substr(bar + 1);
      if (Plugin* plugin = app.plugin_named(name))
        handled = plugin->invoke(app, command, invocation);
    }
  } else if (const auto& handler = app.hooks().invoke) {
    handled = handler(app, invocation);
  }
  if (!handled) responder->reject("unknown command " + key);
}

}  // namespace tessalock::shell
