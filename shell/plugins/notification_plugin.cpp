#include "plugins/notification_plugin.h"

#include <libnotify/notify.h>

#include "app/app.h"

namespace tessalock::shell {

void NotificationPlugin::on_ready(App& app) {
  if (!notify_is_initted()) notify_init(app.context().product.name.c_str());
}

}  // namespace tessalock::shell
