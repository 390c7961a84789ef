// The running application: its context, windows, plugins and managed states.
// The handle may be used from any thread; window requests and events are
// handed to the main loop.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "app/hooks.h"
#include "app/plugin.h"
#include "context.h"
#include "window/window.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tessalock::shell {

struct Options {
  bool automation = false;    // let a WebDriver session drive the windows
  bool mock_capture = false;  // fake camera and microphone for tests; only with automation
  std::string print_to_file;  // prints go to this PDF, no dialog; only with automation
};

struct Hooks {
  CommandHandler invoke;
  SetupHook setup;
  WindowEventHook window_event;
};

class App {
 public:
  App(context::Context context, std::vector<std::unique_ptr<Plugin>> plugins, Hooks hooks,
      Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const context::Context& context() const { return context_; }
  const Options& options() const { return options_; }
  const Hooks& hooks() const { return hooks_; }

  // The per-application data folder: the user's data folder joined with the
  // application identifier. Not created here.
  std::filesystem::path data_dir() const;

  // Windows exist from the first turn of the main loop to the end.
  Window* window(std::string_view label) const;

  // The window that shows this web view (main thread only).
  Window* window_for_view(WebKitWebView* view) const;

  // Events to the pages: to every window, or to the windows with a label.
  // Safe from any thread; delivered on the main loop, hidden windows too.
  void emit(std::string event, nlohmann::json payload);
  void emit_to(std::string label, std::string event, nlohmann::json payload);

  // Ends the main loop; run() then returns `status`.
  void exit(int status);

  // The activation handed over by a later start, used by the next focus request.
  void set_pending_activation(Activation activation);
  Activation take_pending_activation();

  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(states_mutex_);
    states_.emplace(std::type_index(typeid(T)), std::move(state));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(states_mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    return found == states_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }
  Plugin* plugin_named(std::string_view name) const {
    for (const auto& plugin : plugins_)
      if (plugin->name() == name) return plugin.get();
    return nullptr;
  }
  template <class P>
  P* plugin() const {
    for (const auto& plugin : plugins_)
      if (auto* typed = dynamic_cast<P*>(plugin.get())) return typed;
    return nullptr;
  }

  // Asks each plugin whether the start goes on (before the toolkit starts).
  BuildVerdict build_plugins();
  // Starts the toolkit; an error text when there is no display.
  std::optional<std::string> start_toolkit();
  // Runs the main loop: windows, plugins' ready step, setup hook, events.
  int run();

 private:
  void create_windows();

  context::Context context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  Hooks hooks_;
  Options options_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* user_content_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  int exit_status_ = 0;

  mutable std::mutex states_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  Activation pending_activation_;
};

}  // namespace tessalock::shell
