// One running copy per user: the first start holds a lock and listens on a
// local socket; a later start hands its arguments over and ends.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "window/window.h"

namespace tessalock::shell {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
  Activation activation;
};

// The folder of the guard's lock and socket: $XDG_RUNTIME_DIR/<id> when that
// variable names a folder, else /tmp/<id>-<uid>. Created 0700; refused when it
// is not a folder of this user's.
std::filesystem::path instance_dir(const std::string& app_id);

// This start's own arguments, working folder and activation.
SecondStart describe_this_start(int argc, char** argv);

class SingleInstance {
 public:
  struct Primary {};
  struct HandedOver {};
  struct Failed {
    std::string error;
  };
  using Outcome = std::variant<Primary, HandedOver, Failed>;

  explicit SingleInstance(std::string app_id) : app_id_(std::move(app_id)) {}
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Becomes the running copy, or hands `self` to the running copy.
  Outcome acquire(const SecondStart& self);

  // Starts accepting later starts; `on_second` runs on the main loop.
  void listen(std::function<void(const SecondStart&)> on_second);

 private:
  std::string app_id_;
  std::filesystem::path dir_;
  int lock_fd_ = -1;
  int socket_fd_ = -1;
  unsigned source_id_ = 0;
  std::function<void(const SecondStart&)> on_second_;
};

}  // namespace tessalock::shell
