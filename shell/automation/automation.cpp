/*
 * In builds that define TESSALOCK_AUTOMATION, lets a WebDriver session drive the main window; in
 * others the same functions are stubs. Allowing automation arms the web context, whose
 * "automation-started" signal leads to on_started, which describes the application to the session
 * and connects the handler that hands out the main window's view. The App pointer travels through
 * these signals as plain user data, unowned, so the App must outlive them.
 */
#include "automation/automation.h"

#include <webkit2/webkit2.h>

#include "app/app.h"

namespace tessalock::shell {

#ifdef TESSALOCK_AUTOMATION

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The session's first browsing context is the main window; ending the
  // session closes it, and the application ends with it.
  auto* app = static_cast<App*>(data);
  Window* main = app->window("main");
  if (main == nullptr) return nullptr;
  // A session may ask for a view again; this mark on the view keeps a second close handler from
  // being connected.
  if (g_object_get_data(G_OBJECT(main->web_view()), "tessalock-session") == nullptr) {
    g_object_set_data(G_OBJECT(main->web_view()), "tessalock-session", app);
    g_signal_connect_swapped(main->web_view(), "close",
                             G_CALLBACK(+[](App* target) { target->exit(0); }), app);
  }
  return main->web_view();
}

void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<App*>(data);
  const auto& version = app->context().package.version;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context().product.name.c_str());
  webkit_application_info_set_version(info, version.major, version.minor, version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

}  // namespace

bool automation_compiled_in() { return true; }

void allow_automation(WebKitWebContext* web_context, App& app) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_started), &app);
}

#else

bool automation_compiled_in() { return false; }

void allow_automation(WebKitWebContext*, App&) {}

#endif

}  // namespace tessalock::shell
