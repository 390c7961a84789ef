/*
 * Sets the cookie jar's path, which is empty until on_ready runs.
 */
#include "plugins/http_plugin.h"

#include "app/app.h"

namespace tessalock::shell {

void HttpPlugin::on_ready(App& app) { cookie_jar_ = app.data_dir() / "cookies.sqlite"; }

}  // namespace tessalock::shell
