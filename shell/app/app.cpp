/*
 * Runs the application's life on GTK and WebKit: plugin checks, toolkit start, window creation,
 * event delivery and shutdown. build_plugins() comes first, then start_toolkit(), which makes the
 * one web context and user content manager that all windows share, then run(), which creates the
 * windows from inside the main loop. Events and exit requests are passed to the main thread as
 * tasks, while the pending activation is guarded by a mutex instead.
 */
#include "app/app.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <webkit2/webkit2.h>
#include <utility>

#include "app/main_thread.h"
#include "automation/automation.h"
#include "automation/file_printer.h"
#include "events/emitter.h"
#include "ipc/channel.h"
#include "scheme/page_scheme.h"
#include "window/navigation.h"

namespace tessalock::shell {
namespace {

// Handler data for one window's "delete-event". It owns neither pointer; the signal connection
// frees the struct itself.
struct CloseContext {
  App* app;
  Window* window;
};

// Returning TRUE stops GTK from destroying the window; FALSE lets the close go on. The hook
// decides by setting close_prevented on the event, and without a hook the window closes.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* close = static_cast<CloseContext*>(data);
  const auto& hook = close->app->hooks().window_event;
  if (!hook) return FALSE;
  WindowEvent event{WindowEvent::Kind::CloseRequested};
  hook(*close->app, *close->window, event);
  return event.close_prevented ? TRUE : FALSE;
}

WebKitUserContentManager* make_user_content(const context::Context& context) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const std::string& source : context.injected_scripts) {
    // Document start puts these scripts ahead of the page's own, so what they define is ready for
    // it. Subframes do not get them. The null lists mean no URL filter.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

WebKitWebContext* make_web_context(const std::filesystem::path& data_dir, const std::string& app_id,
                                   const context::Context& context) {
  auto web_data = data_dir / "webview";
  auto cache = std::filesystem::path(g_get_user_cache_dir()) / app_id / "webview";
  // Mode 0700 keeps newly created folders private to the user; a folder that already exists keeps
  // its mode.
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  g_mkdir_with_parents(web_data.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // WebKit requires this to be set before the context starts any web process, so it must stay
  // ahead of window creation.
  webkit_web_context_set_sandbox_enabled(web_context, TRUE);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(web_context, context);
  return web_context;
}

}  // namespace

App::App(context::Context context, std::vector<std::unique_ptr<Plugin>> plugins, Hooks hooks,
         Options options)
    : context_(std::move(context)),
      plugins_(std::move(plugins)),
      hooks_(std::move(hooks)),
      options_(options) {}

App::~App() {
  // Windows go first, since they were built on the two shared objects released below. Both
  // pointers are still null if the toolkit never started.
  windows_.clear();
  if (user_content_ != nullptr) g_object_unref(user_content_);
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

std::filesystem::path App::data_dir() const {
  return std::filesystem::path(g_get_user_data_dir()) / context_.product.identifier;
}

Window* App::window(std::string_view label) const {
  for (const auto& window : windows_)
    if (window->label() == label) return window.get();
  // Null when no window has the label; if several share it, the first created is returned.
  return nullptr;
}

Window* App::window_for_view(WebKitWebView* view) const {
  for (const auto& window : windows_)
    if (window->web_view() == view) return window.get();
  return nullptr;
}

void App::emit(std::string event, nlohmann::json payload) {
  // The task owns its copies of the event and payload, but holds a bare `this`, so the App must
  // outlive tasks still queued.
  run_on_main([this, event = std::move(event), payload = std::move(payload)] {
    for (const auto& window : windows_) deliver_event(window->web_view(), event, payload);
  });
}

void App::emit_to(std::string label, std::string event, nlohmann::json payload) {
  run_on_main(
      [this, label = std::move(label), event = std::move(event), payload = std::move(payload)] {
        for (const auto& window : windows_)
          if (window->label() == label) deliver_event(window->web_view(), event, payload);
      });
}

void App::exit(int status) {
  run_on_main([this, status] {
    exit_status_ = status;
    gtk_main_quit();
  });
}

void App::set_pending_activation(Activation activation) {
  std::lock_guard lock(states_mutex_);
  pending_activation_ = std::move(activation);
}

Activation App::take_pending_activation() {
  std::lock_guard lock(states_mutex_);
  // Leaves an empty activation behind, so each one is used at most once.
  return std::exchange(pending_activation_, Activation{});
}

BuildVerdict App::build_plugins() {
  for (auto& plugin : plugins_) {
    BuildVerdict verdict = plugin->on_build(*this);
    // The first verdict other than Go ends the round; plugins added later are not asked.
    if (verdict.kind != BuildVerdict::Kind::Go) return verdict;
  }
  return BuildVerdict::go();
}

std::optional<std::string> App::start_toolkit() {
  g_set_prgname(context_.product.identifier.c_str());
  g_set_application_name(context_.product.name.c_str());
  // Returns before any WebKit object is made, so a failed start leaves nothing to release.
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
  adopt_main_thread();
  web_context_ = make_web_context(data_dir(), context_.product.identifier, context_);
  user_content_ = make_user_content(context_);
  register_command_channel(web_context_, *this);
  if (options_.automation) allow_automation(web_context_, *this);
  if (options_.automation && !options_.print_to_file.empty())
    route_page_print_to_file(user_content_, *this, options_.print_to_file);
  return std::nullopt;
}

void App::create_windows() {
  for (const auto& def : context_.windows) {
    // The later windows' pages run in the first window's web process: they are
    // all the program's own pages, and one process costs one engine's memory.
    WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->web_view();
    // The first window gets a null `related` view and each later one gets the first window's view.
    auto window =
        std::make_unique<Window>(def, web_context_, user_content_, options_.automation, related);
    if (options_.automation && options_.mock_capture)
      webkit_settings_set_enable_mock_capture_devices(
          webkit_web_view_get_settings(window->web_view()), TRUE);
    // The raw Window pointer stays valid when the unique_ptr moves into windows_, as only the
    // pointer moves. GLib calls the lambda below to delete the struct once the handler is
    // disconnected.
    auto* close = new CloseContext{this, window.get()};
    g_signal_connect_data(
        window->widget(), "delete-event", G_CALLBACK(on_delete), close,
        [](gpointer data, GClosure*) { delete static_cast<CloseContext*>(data); },
        GConnectFlags(0));
    window->load(std::string(kPageOrigin) + "/" + def.page);
    windows_.push_back(std::move(window));
  }
}

int App::run() {
  // Queued before gtk_main() so that it runs inside the loop. The order matters: plugins' on_ready
  // and then the setup hook can already find every window. A setup error is printed and makes
  // run() return 1.
  post_to_main([this] {
    create_windows();
    for (auto& plugin : plugins_) plugin->on_ready(*this);
    if (hooks_.setup) {
      if (auto error = hooks_.setup(*this)) {
        g_printerr("Failed to setup app: %s\n", error->c_str());
        exit(1);
      }
    }
  });
  gtk_main();
  return exit_status_;
}

}  // namespace tessalock::shell
