#pragma once

#include <filesystem>

#include "app/plugin.h"

namespace tessalock::shell {

// The pages' HTTP client: requests made through it keep their cookies in a
// jar in the application data folder.
class HttpPlugin : public Plugin {
 public:
  std::string_view name() const override { return "http"; }
  void on_ready(App& app) override;

  const std::filesystem::path& cookie_jar() const { return cookie_jar_; }

 private:
  std::filesystem::path cookie_jar_;
};

}  // namespace tessalock::shell
