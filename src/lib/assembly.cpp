/*
 * Assembles the application from its plugins and hooks, applies the command-line options, and runs
 * it to the end. Hooks are registered on the builder first, then the context is built, and the
 * options are checked against it before both are given to build. A failure on the way prints a
 * line to standard error and returns the failure status without running the application. After the
 * main loop ends, the runtime is shut down while the application object still exists.
 */
#include "lib/assembly.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/builder.h"
#include "automation/automation.h"
#include "commands/dispatcher.h"
#include "http/http_plugin.h"
#include "lib/context_thread.h"
#include "lib/service_origin.h"
#include "lib/setup.h"
#include "lib/window_behaviour.h"
#include "plugins/notification_plugin.h"
#include "plugins/shortcut_plugin.h"
#include "plugins/single_instance_plugin.h"

namespace tessalock {
namespace {

// The same status that the library loader returns when it cannot start, so the exit status alone
// does not tell the two apart; the line on standard error does.
constexpr int kBuildFailed = 101;

// Compares whole arguments from index 1, past the program name. A flag with anything appended,
// such as "--automation=1", does not match.
bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == flag) return true;
  return false;
}

bool wants_automation(int argc, char** argv) { return has_flag(argc, argv, "--automation"); }

// "--print-to-file=<absolute path>": the value, or nothing without the flag.
std::optional<std::string> print_to_file_option(int argc, char** argv) {
  constexpr std::string_view kOption = "--print-to-file=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    // The first match wins. "--print-to-file=/tmp/a.pdf" gives "/tmp/a.pdf", and an empty value
    // gives an empty string rather than nothing, which the caller then refuses because it is not
    // an absolute path.
    if (arg.starts_with(kOption)) return std::string(arg.substr(kOption.size()));
  }
  return std::nullopt;
}

}  // namespace

int run_application(int argc, char** argv) {
  // Declared before the runtime so that it goes last: queued and running
  // tasks reach its managed states until the runtime has shut down.
  std::unique_ptr<shell::App> app;
  Runtime runtime;
  shell::Builder builder;
  builder.plugin(std::make_unique<shell::SingleInstancePlugin>(
      shell::describe_this_start(argc, argv), on_second_instance));
  builder.plugin(std::make_unique<shell::HttpPlugin>());
  builder.plugin(std::make_unique<shell::NotificationPlugin>());
  builder.plugin(std::make_unique<shell::ShortcutPlugin>(on_global_shortcut));
  // The handler keeps a reference to the local runtime, so it must not be called once this
  // function has returned.
  builder.invoke_handler([&runtime](shell::App& app, shell::Invocation& invocation) {
    return invoke_handler(app, invocation, runtime);
  });
  builder.setup(setup_app);
  builder.on_window_event(on_window_event);

  auto context = build_context_on_thread();
  if (failed(context)) {
    std::fprintf(stderr, "%s\n", context.failure().text.c_str());
    return kBuildFailed;
  }

  shell::Options options;
  // Handled before the other options because each of them is accepted only when options.automation
  // is already set; the position of the flags on the command line does not matter.
  if (wants_automation(argc, argv)) {
    if (!shell::automation_compiled_in()) {
      std::fprintf(stderr, "Tessalock could not start: this build has no remote control\n");
      return kBuildFailed;
    }
    options.automation = true;
  }
  // Fake capture devices exist for tests only: Xvfb has no camera and no microphone.
  if (has_flag(argc, argv, "--mock-capture-devices")) {
    if (!options.automation) {
      std::fprintf(stderr,
                   "Tessalock could not start: --mock-capture-devices needs --automation\n");
      return kBuildFailed;
    }
    options.mock_capture = true;
  }
  // Prints straight to a PDF file, so that tests can read what would be printed.
  if (auto path = print_to_file_option(argc, argv)) {
    if (!options.automation || !g_path_is_absolute(path->c_str())) {
      std::fprintf(stderr,
                   "Tessalock could not start: --print-to-file needs --automation and an "
                   "absolute path\n");
      return kBuildFailed;
    }
    options.print_to_file = *path;
  }
  // The tests run from left to right and stop at the first that fails, so the context is handed to
  // use_service_origin only under automation and with a loopback origin. A refused origin ends the
  // start instead of falling back to the usual one.
  if (auto origin = service_origin_option(argc, argv)) {
    if (!options.automation || !is_loopback_origin(*origin) ||
        !use_service_origin(context.value(), *origin)) {
      std::fprintf(stderr,
                   "Tessalock could not start: --service-origin needs --automation and "
                   "http://127.0.0.1:PORT or http://localhost:PORT\n");
      return kBuildFailed;
    }
  }
  if (auto origin = range_origin_option(argc, argv)) {
    if (!options.automation || !is_loopback_origin(*origin) ||
        !use_range_origin(context.value(), *origin)) {
      std::fprintf(stderr,
                   "Tessalock could not start: --range-origin needs --automation and "
                   "http://127.0.0.1:PORT or http://localhost:PORT\n");
      return kBuildFailed;
    }
  }

  // Consumes both the builder and the context, so every change to the context or options has to be
  // made above. The result is one of three: an early end with its own status, an error text, or
  // the application.
  auto result = std::move(builder).build(std::move(context.value()), options);
  // An early end is not an error: its status is passed on with no message.
  if (auto* ended = std::get_if<shell::Builder::Ended>(&result)) return ended->status;
  if (auto* error = std::get_if<std::string>(&result)) {
    std::fprintf(stderr, "Tessalock could not start: %s\n", error->c_str());
    return kBuildFailed;
  }
  app = std::move(std::get<std::unique_ptr<shell::App>>(result));
  // The status is kept in a local because the shutdown must come between the end of the main loop
  // and the return.
  const int status = app->run();
  // Quitting: no more calls, queued ones answered, running ones waited for.
  runtime.shut_down();
  return status;
}

}  // namespace tessalock
