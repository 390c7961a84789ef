#pragma once

namespace tessalock {

// The application mode: assembles the shell with its plugins and hooks,
// builds the context and runs until the user quits.
int run_application(int argc, char** argv);

}  // namespace tessalock
