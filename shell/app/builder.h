// Assembles the application: plugins and hooks in the order they are added,
// then the context. Building may end the process early (a later start that
// handed over to the running copy).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/app.h"

namespace tessalock::shell {

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);

  struct Ended {
    int status;
  };
  using Result = std::variant<std::unique_ptr<App>, Ended, std::string>;
  // An App ready to run, the status to end with, or the reason it failed.
  Result build(context::Context context, Options options) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  Hooks hooks_;
};

}  // namespace tessalock::shell
