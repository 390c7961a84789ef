// The application's command handler: picks one of the sixteen commands by its
// exact name and runs it on the main thread or as a task on the runtime.
#pragma once

#include <span>
#include <string_view>

#include "app/app.h"
#include "commands/call.h"

namespace tessalock {

enum class Runs { MainThread, Task };

struct Command {
  std::string_view name;
  Runs runs;
  void (*body)(Call& call);
};

// The sixteen commands, in the order of the table.
std::span<const Command> command_table();

const Command* find_command(std::string_view name);

// Whether the call was handled; a handled call is answered exactly once.
bool invoke_handler(shell::App& app, shell::Invocation& invocation, Runtime& runtime);

}  // namespace tessalock
