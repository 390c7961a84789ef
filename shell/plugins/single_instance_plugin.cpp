/*
 * Claims the single-instance guard while the app is built: a hand-over ends the start with code 0,
 * a failure fails the build. on_ready then listens on that same guard, so it must follow on_build.
 */
#include "plugins/single_instance_plugin.h"

#include "app/app.h"

namespace tessalock::shell {

BuildVerdict SingleInstancePlugin::on_build(App& app) {
  guard_ = std::make_unique<SingleInstance>(app.context().product.identifier);
  auto outcome = guard_->acquire(self_);
  if (std::holds_alternative<SingleInstance::HandedOver>(outcome)) return BuildVerdict::end(0);
  if (auto* failed = std::get_if<SingleInstance::Failed>(&outcome))
    return BuildVerdict::fail("single-instance guard: " + failed->error);
  return BuildVerdict::go();
}

void SingleInstancePlugin::on_ready(App& app) {
  guard_->listen([this, &app](const SecondStart& start) {
    // Set before the callback runs, so that anything it does already finds the activation.
    app.set_pending_activation(start.activation);
    if (on_second_) on_second_(app, start.args, start.cwd);
  });
}

}  // namespace tessalock::shell
