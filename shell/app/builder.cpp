/*
 * Collects plugins and hooks through chained calls, then moves them into an App and takes it
 * through its plugin checks and toolkit start.
 */
#include "app/builder.h"

namespace tessalock::shell {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  hooks_.invoke = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  hooks_.setup = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  hooks_.window_event = std::move(hook);
  return *this;
}

// Callable only on an rvalue, because it empties the builder.
Builder::Result Builder::build(context::Context context, Options options) && {
  auto app =
      std::make_unique<App>(std::move(context), std::move(plugins_), std::move(hooks_), options);
  // Plugins are asked before the toolkit starts, so an End or Fail verdict destroys the App
  // without a display having been opened.
  BuildVerdict verdict = app->build_plugins();
  switch (verdict.kind) {
    case BuildVerdict::Kind::End:
      return Ended{verdict.status};
    case BuildVerdict::Kind::Fail:
      return verdict.error;
    case BuildVerdict::Kind::Go:
      break;
  }
  if (auto error = app->start_toolkit()) return *error;
  return app;
}

}  // namespace tessalock::shell
