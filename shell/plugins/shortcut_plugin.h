#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/plugin.h"

namespace tessalock::shell {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  std::string accelerator;
  ShortcutState state;
  std::uint32_t timestamp;  // the key event's time, 0 when unknown
};

// Global shortcuts over keybinder (X11 only). Every press of a registered
// shortcut reaches the one handler given at assembly, on the main loop.
class ShortcutPlugin : public Plugin {
 public:
  using Handler = std::function<void(App&, const ShortcutEvent&)>;
  explicit ShortcutPlugin(Handler handler) : handler_(std::move(handler)) {}

  std::string_view name() const override { return "global-shortcut"; }
  void on_ready(App& app) override;

  // Registers a shortcut such as "CommandOrControl+Shift+Space"; main thread
  // only. An error text when it cannot be parsed or is refused.
  std::optional<std::string> register_shortcut(const std::string& shortcut);

  // The toolkit's accelerator for a shortcut text, or nothing.
  static std::optional<std::string> to_accelerator(const std::string& shortcut);

 private:
  static void on_key(const char* keystring, void* data);

  Handler handler_;
  App* app_ = nullptr;
  bool ready_ = false;
  std::vector<std::string> bound_;
};

}  // namespace tessalock::shell
