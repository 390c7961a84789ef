#include "lib/entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "lib/application_library.h"
#include "native/host_relay.h"

namespace tessalock {
namespace {

// A closed standard stream is reopened on /dev/null so that no file we open
// later takes its number; a write to a pipe whose reader left fails with an
// error instead of ending the process.
void make_standard_streams_safe() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

bool is_host_argument(std::string_view argument) {
  return argument.starts_with(kChromiumOriginPrefix) || argument == firefox_extension_id();
}

int run(int argc, char** argv) {
  make_standard_streams_safe();
  for (int i = 1; i < argc; ++i) {
    if (is_host_argument(argv[i])) return native::run_native_messaging_host();
  }
  return run_application_library(argc, argv);
}

}  // namespace tessalock
