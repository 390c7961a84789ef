// The hooks that the application hands to the shell.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessalock::shell {

class App;
class Window;
struct Invocation;

struct WindowEvent {
  enum class Kind { CloseRequested };
  Kind kind;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// Answers whether it handled the call; a handled call is answered exactly once.
using CommandHandler = std::function<bool(App&, Invocation&)>;
// Runs once when the windows exist; an error ends the process.
using SetupHook = std::function<std::optional<std::string>(App&)>;
using WindowEventHook = std::function<void(App&, Window&, WindowEvent&)>;

}  // namespace tessalock::shell
