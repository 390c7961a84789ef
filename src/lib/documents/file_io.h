// Whole-file reads and writes on plain descriptors.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "lib/outcome.h"

namespace tessalock::documents {

// Owns an open descriptor (or -1) and closes it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes every byte, retrying short and interrupted writes.
[[nodiscard]] Outcome<std::monostate> write_all(int fd, std::string_view bytes);

// Opens `path` with `flags` (O_CREAT among them) and mode 0666 reduced by the
// file-creation mask, then writes `bytes`.
[[nodiscard]] Outcome<std::monostate> write_file(const std::filesystem::path& path, int flags,
                                                 std::string_view bytes);

[[nodiscard]] Outcome<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tessalock::documents
