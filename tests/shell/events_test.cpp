// Events that native code emits from another thread reach a page, also in a
// window that was never shown. Runs on a real display (Xvfb).
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app.h"

namespace tessalock::shell {
namespace {

// The test starts the application with its "quick" window hidden, registers a page listener once
// loading finishes, then emits an event from a separate thread. The page stores the payload in
// window.__got, and poll() reads it back until it is 7 or the tries run out. The outcome travels
// as the exit code that App::run returns. Probe is the state the callbacks share, so it must
// outlive the main loop.
struct Probe {
  App* app;
  WebKitWebView* view;
  int polls = 0;
};

void poll(Probe* probe) {
  webkit_web_view_evaluate_javascript(
      probe->view, "window.__got ?? null", -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* probe = static_cast<Probe*>(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        // Before the event arrives the script yields null, which counts as a miss and leads to
        // another try.
        bool got = value != nullptr && jsc_value_is_number(value) && jsc_value_to_int32(value) == 7;
        if (value != nullptr) g_object_unref(value);
        if (got) {
          probe->app->exit(0);
        } else if (++probe->polls > 400) {
          probe->app->exit(1);
        } else {
          // Waits without blocking the main loop, which has to keep running for the event to
          // arrive. The 401st miss gives up, after roughly 20 seconds of waiting.
          g_timeout_add(
              50,
              [](gpointer data) {
                poll(static_cast<Probe*>(data));
                return G_SOURCE_REMOVE;
              },
              probe);
        }
      },
      probe);
}

void on_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* probe = static_cast<Probe*>(data);
  webkit_web_view_evaluate_javascript(
      view, "window.__tessalockEvents.listen('ping', (m) => { window.__got = m.payload.n; })", -1,
      nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        auto* probe = static_cast<Probe*>(data);
        // Starting the thread in this completion callback puts the emit after the listener's
        // registration; an earlier event could be missed.
        std::thread([app = probe->app] { app->emit_to("quick", "ping", {{"n", 7}}); }).detach();
        poll(probe);
      },
      probe);
}

TEST(Events, EmittedFromAnotherThreadReachAHiddenPage) {
  auto home =
      std::filesystem::temp_directory_path() / ("tessalock-events-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  // Set before the App is built, so that its data goes to the temporary folder and not the user's
  // own.
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", home.c_str(), 1);

  Probe probe{};
  Hooks hooks;
  hooks.setup = [&probe](App& app) -> std::optional<std::string> {
    Window* quick = app.window("quick");
    EXPECT_FALSE(quick->is_visible());
    probe = Probe{&app, quick->web_view()};
    g_signal_connect(quick->web_view(), "load-changed", G_CALLBACK(on_loaded), &probe);
    return std::nullopt;
  };
  App app(context::build_context(), {}, std::move(hooks), Options{});
  ASSERT_FALSE(app.start_toolkit().has_value());
  EXPECT_EQ(app.run(), 0);
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tessalock::shell
