#include "lib/documents/wipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "lib/documents/file_io.h"

namespace tessalock::documents {
namespace {

namespace fs = std::filesystem;

// Overwrites the file's bytes in place (its size unchanged) and flushes them,
// so the zeros reach the disk blocks that held the document. The descriptor
// is opened without following links and without blocking (a swapped-in FIFO
// cannot hang the call), and the file is checked again through it.
void zero_file(const fs::path& path) {
  const Descriptor file(open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat metadata {};
  if (!file.valid() || fstat(file.get(), &metadata) != 0 || !S_ISREG(metadata.st_mode)) return;
  const std::string zeros(64 * 1024, '\0');
  for (off_t left = metadata.st_size; left > 0;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
    if (failed(write_all(file.get(), std::string_view(zeros).substr(0, chunk)))) return;
    left -= static_cast<off_t>(chunk);
  }
  fdatasync(file.get());
}

}  // namespace

void wipe_and_remove(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code entry_error;
    if (entry->symlink_status(entry_error).type() == fs::file_type::regular)
      zero_file(entry->path());
  }
  fs::remove_all(folder, error);
}

}  // namespace tessalock::documents
