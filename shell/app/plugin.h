// A facility added to the shell at assembly (single instance, HTTP client,
// notifications, shortcuts). Plugins see the application as it is built and
// once its windows exist.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessalock::shell {

class App;
struct Invocation;

// What a plugin says while the application is built.
struct BuildVerdict {
  enum class Kind { Go, End, Fail };
  Kind kind = Kind::Go;
  int status = 0;     // for End: the process ends with it
  std::string error;  // for Fail

  static BuildVerdict go() { return {}; }
  static BuildVerdict end(int status) { return {Kind::End, status, {}}; }
  static BuildVerdict fail(std::string error) { return {Kind::Fail, 0, std::move(error)}; }
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Before the toolkit starts: a plugin may end the start here.
  virtual BuildVerdict on_build(App&) { return BuildVerdict::go(); }
  // On the main loop, once the windows exist and before the setup hook.
  virtual void on_ready(App&) {}
  // A page's call of "plugin:<name>|<command>", already permitted. Answers
  // whether the plugin has that command; a handled call is answered once.
  virtual bool invoke(App&, std::string_view /*command*/, Invocation&) { return false; }
};

}  // namespace tessalock::shell
