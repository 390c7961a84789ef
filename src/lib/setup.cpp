/*
 * Builds the states that the rest of the application looks up through app, then starts what uses
 * them: the bridge listener, the shortcut and the tray. The order matters, because the listener's
 * threads and the tray can call back as soon as they exist. The store is read once here, to decide
 * whether the browser manifests are written; the listener opens either way. Only an unusable data
 * folder or a failed tray ends setup with an error.
 */
#include "lib/setup.h"

#include <cstdio>
#include <memory>

#include "clip/clipboard.h"
#include "events/native_events.h"
#include "instance/single_instance.h"
#include "lib/documents/saved_documents.h"
#include "lib/window_behaviour.h"
#include "native/bridge_listener.h"
#include "native/browser_manifests.h"
#include "native/pending_answers.h"
#include "plugins/shortcut_plugin.h"
#include "store/store.h"
#include "tray/tray.h"
#include "typing/previous.h"

namespace tessalock {
namespace {

constexpr const char* kShortcut = "CommandOrControl+Shift+Space";

void report(const char* what, const std::string& error) {
  std::fprintf(stderr, "tessalock: %s: %s\n", what, error.c_str());
}

// A missing key or a value of another type, such as the string "true", counts as off. The type
// test comes first because get<bool> throws on anything but a boolean.
bool extension_switch_on(const store::Store& store) {
  auto value = store.get({"nativeHost"});
  auto found = value.find("nativeHost");
  return found != value.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

std::optional<std::string> setup_app(shell::App& app) {
  auto data_dir = app.data_dir();
  if (data_dir.empty() || data_dir.is_relative()) return "no application data folder";

  auto store = std::make_shared<store::Store>(store::Store::in_folder(data_dir));
  const bool extension_on = extension_switch_on(*store);
  app.manage(store);
  app.manage(std::make_shared<clip::ClipboardState>());
  app.manage(std::make_shared<typing::Previous>());
  app.manage(std::make_shared<documents::SavedDocuments>());

  if (extension_on) {
    auto written = native::write_browser_manifests(true);
    if (auto* failure = std::get_if<Failure>(&written))
      report("could not write the browser manifests", failure->text);
  }

  auto waiting = std::make_shared<native::PendingAnswers>();
  app.manage(waiting);
  // Runs on the connection threads and holds app by reference, so app must outlive them. It
  // answers true unless emit_to throws, so a request the page never answers waits the full ten
  // seconds before "locked".
  auto emit = [&app](const nlohmann::json& ask) {
    app.emit_to("main", std::string(shell::kNativeAskEvent), ask);
    return true;
  };
  if (auto listening = native::open_bridge_listener(emit, waiting); failed(listening))
    report("the browser extension cannot reach this app", listening.failure().text);

  if (auto* shortcuts = app.plugin<shell::ShortcutPlugin>()) {
    if (auto error = shortcuts->register_shortcut(kShortcut))
      report("the quick-search shortcut is taken", *error);
  }

  auto tray = shell::Tray::build({
      .id = "main",
      .icon_rgba = app.context().window_icon_rgba,
      .icon_folder = shell::instance_dir(app.context().product.identifier),
      .title = "Tessalock",
      .items = {{"open", "Open Tessalock"},
                {"quick", "Quick search"},
                {"lock", "Lock"},
                {"quit", "Quit Tessalock"}},
      .on_item = [&app](const std::string& id) { on_tray_menu(app, id); },
  });
  if (auto* error = std::get_if<std::string>(&tray)) return *error;
  // Without this hand-over the tray would be destroyed when setup_app returns.
  app.manage(std::shared_ptr<shell::Tray>(std::move(std::get<std::unique_ptr<shell::Tray>>(tray))));
  return std::nullopt;
}

}  // namespace tessalock
