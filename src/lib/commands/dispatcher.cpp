/*
 * Looks up the invocation's key in the command table and runs the matching body, either at once
 * with a Call on the stack or as a spawned task that shares ownership of its Call.
 */
#include "commands/dispatcher.h"

#include <algorithm>

namespace tessalock {

const Command* find_command(std::string_view name) {
  auto table = command_table();
  auto found = std::ranges::find(table, name, &Command::name);
  return found == table.end() ? nullptr : &*found;
}

bool invoke_handler(shell::App& app, shell::Invocation& invocation, Runtime& runtime) {
  const Command* command = find_command(invocation.key);
  // Nothing has been moved out yet, so the caller still holds the whole invocation.
  if (command == nullptr) return false;
  if (command->runs == Runs::MainThread) {
    Call call(app, std::move(invocation), runtime);
    command->body(call);
    return true;
  }
  auto call = std::make_shared<Call>(app, std::move(invocation), runtime);
  // The task's copy keeps the Call alive after this function returns; the local one is still there
  // to reject when the runtime takes no more tasks.
  if (!runtime.spawn([call, body = command->body] { body(*call); }))
    call->reject(Failure{Call::kQuitting});
  return true;
}

}  // namespace tessalock
