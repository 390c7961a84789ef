#pragma once

#include <functional>
#include <memory>

#include "app/plugin.h"
#include "instance/single_instance.h"

namespace tessalock::shell {

// Ends a later start after handing its arguments over; the running copy gets
// the callback on its main loop, with the hand-over's activation pending.
class SingleInstancePlugin : public Plugin {
 public:
  using Callback =
      std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;
  SingleInstancePlugin(SecondStart self, Callback on_second)
      : self_(std::move(self)), on_second_(std::move(on_second)) {}

  std::string_view name() const override { return "single-instance"; }
  BuildVerdict on_build(App& app) override;
  void on_ready(App& app) override;

 private:
  SecondStart self_;
  Callback on_second_;
  std::unique_ptr<SingleInstance> guard_;
};

}  // namespace tessalock::shell
