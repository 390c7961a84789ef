// The files that save_download wrote: the only paths outside the temporary
// document folders that the document commands accept. Held in memory for the
// life of the process; it only grows.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace tessalock::documents {

class SavedDocuments {
 public:
  // `path` is canonical.
  void add(const std::filesystem::path& path) {
    std::lock_guard guard(lock_);
    paths_.insert(path);
  }
  bool contains(const std::filesystem::path& path) const {
    std::lock_guard guard(lock_);
    return paths_.contains(path);
  }

 private:
  mutable std::mutex lock_;
  std::set<std::filesystem::path> paths_;
};

}  // namespace tessalock::documents
