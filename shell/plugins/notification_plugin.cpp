/*
 * Answers a page's notification commands, each before invoke returns. on_ready initialises
 * libnotify unless that is already done; invoke then picks the answer by command, and show builds
 * the notification from the call's JSON options. The permission commands are answered without
 * asking libnotify, and an unknown command is rejected with its full key.
 */
#include "plugins/notification_plugin.h"

#include <libnotify/notify.h>

#include "app/app.h"
#include "ipc/invocation.h"

namespace tessalock::shell {
namespace {

// A missing key or a value that is not a string counts as empty, so a title of 5 is rejected just
// like no title.
std::string text_option(const nlohmann::json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_string() ? found->get<std::string>() : "";
}

void show(Invocation& call) {
  const nlohmann::json* args = call.json();
  const nlohmann::json options = args != nullptr && args->is_object() && args->contains("options")
                                     ? args->at("options")
                                     : nlohmann::json::object();
  std::string title = text_option(options, "title");
  if (title.empty()) {
    call.responder->reject("a notification needs a title");
    return;
  }
  std::string body = text_option(options, "body");
  NotifyNotification* notification =
      notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* error = nullptr;
  if (notify_notification_show(notification, &error)) {
    call.responder->resolve(nullptr);
  } else {
    call.responder->reject(error != nullptr ? error->message : "the notification was not shown");
    // reject takes its text as a std::string, so the message is copied before the error is freed.
    g_clear_error(&error);
  }
  g_object_unref(notification);
}

}  // namespace

void NotificationPlugin::on_ready(App& app) {
  if (!notify_is_initted()) notify_init(app.context().product.name.c_str());
}

bool NotificationPlugin::invoke(App&, std::string_view command, Invocation& call) {
  if (command == "is_permission_granted") {
    call.responder->resolve(true);
  } else if (command == "request_permission" || command == "permission_state") {
    call.responder->resolve("granted");
  } else if (command == "notify" || command == "show") {
    show(call);
  } else {
    call.responder->reject("not supported: " + call.key);
  }
  return true;
}

}  // namespace tessalock::shell
