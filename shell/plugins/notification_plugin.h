#pragma once

#include "app/plugin.h"

namespace tessalock::shell {

// Desktop notifications over libnotify. Without a notification service a
// notification fails at once; nothing waits for one.
class NotificationPlugin : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }
  void on_ready(App& app) override;
  bool invoke(App& app, std::string_view command, Invocation& call) override;
};

}  // namespace tessalock::shell
