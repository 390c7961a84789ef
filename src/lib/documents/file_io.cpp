/*
 * Moves whole files through raw descriptors in loops that carry on after partial transfers, while
 * Descriptor closes the file on every return path.
 */
#include "lib/documents/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tessalock::documents {

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Outcome<std::monostate> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure();
    }
    // A write may take only part of the bytes: if 4 of 10 are taken, the next round starts at the
    // fifth with 6 left.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::monostate{};
}

Outcome<std::monostate> write_file(const std::filesystem::path& path, int flags,
                                   std::string_view bytes) {
  const Descriptor file(open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666));
  if (!file.valid()) return os_failure();
  return write_all(file.get(), bytes);
}

Outcome<std::string> read_whole_file(const std::filesystem::path& path) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return os_failure();
  std::string bytes;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t count = read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      // The Failure is built before the destructor of `file` calls close, which could change
      // errno.
      return os_failure();
    }
    // A count of 0 is the end of the file, so an empty file gives an empty string and not a
    // failure.
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace tessalock::documents
