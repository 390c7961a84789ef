/*
 * Turns shortcut texts into GTK accelerators, binds them through keybinder and passes each press
 * to the handler. on_ready must run before register_shortcut: it stores the App that on_key hands
 * on and sets ready_, without which every registration is refused. keybinder gets the plugin's own
 * address as callback data, so the plugin must stay in place while a binding lives.
 */
#include "plugins/shortcut_plugin.h"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <algorithm>
#include <sstream>

#include "app/app.h"

namespace tessalock::shell {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<std::string> modifier(const std::string& part) {
  std::string name = lower(part);
  if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" || name == "ctrl")
    return "<Primary>";
  if (name == "shift") return "<Shift>";
  if (name == "alt" || name == "option") return "<Alt>";
  // Command alone means Super, whereas CommandOrControl became Primary above, which is Control on
  // X11.
  if (name == "super" || name == "command" || name == "cmd" || name == "meta") return "<Super>";
  return std::nullopt;
}

}  // namespace

// Splits at each plus sign: the last part is the key, and the parts before it must be modifiers.
// "CommandOrControl+Shift+Space" gives the Primary and Shift tokens followed by "space"; "Ctrl++"
// leaves an empty key and gives nothing.
std::optional<std::string> ShortcutPlugin::to_accelerator(const std::string& shortcut) {
  std::vector<std::string> parts;
  std::stringstream stream(shortcut);
  for (std::string part; std::getline(stream, part, '+');) parts.push_back(part);
  if (parts.empty()) return std::nullopt;
  std::string accelerator;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto mod = modifier(parts[i]);
    if (!mod) return std::nullopt;
    accelerator += *mod;
  }
  std::string key = parts.back();
  if (key.empty() || modifier(key)) return std::nullopt;
  // GDK key names are case-sensitive: "K" is lowered to "k", while "F5" has to keep its capital to
  // be found.
  std::string name = key.size() == 1 ? lower(key) : (lower(key) == "space" ? "space" : key);
  if (gdk_keyval_from_name(name.c_str()) == GDK_KEY_VoidSymbol) return std::nullopt;
  return accelerator + name;
}

void ShortcutPlugin::on_ready(App& app) {
  app_ = &app;
  GdkDisplay* display = gdk_display_get_default();
  // keybinder grabs keys on the X server; other display servers offer it nothing.
  ready_ = display != nullptr && keybinder_supported();
  if (ready_) keybinder_init();
}

std::optional<std::string> ShortcutPlugin::register_shortcut(const std::string& shortcut) {
  auto accelerator = to_accelerator(shortcut);
  if (!accelerator) return "cannot read the shortcut \"" + shortcut + "\"";
  if (!ready_) return "global shortcuts are not supported on this display server";
  bound_.push_back(*accelerator);
  if (!keybinder_bind(accelerator->c_str(), &ShortcutPlugin::on_key, this)) {
    bound_.pop_back();
    return "another application holds " + shortcut;
  }
  return std::nullopt;
}

void ShortcutPlugin::on_key(const char* keystring, void* data) {
  auto* self = static_cast<ShortcutPlugin*>(data);
  if (self->handler_ && self->app_ != nullptr) {
    self->handler_(*self->app_, ShortcutEvent{keystring, ShortcutState::Pressed,
                                              keybinder_get_current_event_time()});
  }
}

}  // namespace tessalock::shell
