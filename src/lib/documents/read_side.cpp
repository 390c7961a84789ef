/*
 * Reads, measures or discards a document through the path inside the AdmittedDocument that
 * check_document gives back, not the raw argument, and ends early with the Failure when that check
 * refuses.
 */
#include "lib/documents/read_side.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "lib/documents/file_io.h"
#include "lib/documents/guard.h"
#include "lib/documents/wipe.h"

namespace tessalock::documents {
namespace {

std::uint64_t milliseconds_since_epoch(const timespec& time) {
  // The result is unsigned, so a negative second count would wrap to a huge number.
  if (time.tv_sec < 0) return 0;
  // Nanoseconds are cut, not rounded: 1 s and 999,999,999 ns give 1999.
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 +
         static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

}  // namespace

Outcome<Bytes> read_document(std::string_view path, const SavedDocuments& saved) {
  const auto admitted = check_document(path, saved);
  if (failed(admitted)) return std::get<Failure>(admitted);
  auto bytes = read_whole_file(std::get<AdmittedDocument>(admitted).path);
  if (failed(bytes)) return std::get<Failure>(bytes);
  return Bytes{std::move(std::get<std::string>(bytes))};
}

Outcome<nlohmann::json> stat_document(std::string_view path, const SavedDocuments& saved) {
  const auto admitted = check_document(path, saved);
  if (failed(admitted)) return std::get<Failure>(admitted);
  struct stat metadata {};
  if (stat(std::get<AdmittedDocument>(admitted).path.c_str(), &metadata) != 0) return os_failure();
  return nlohmann::json::array(
      {static_cast<std::uint64_t>(metadata.st_size), milliseconds_since_epoch(metadata.st_mtim)});
}

Outcome<std::monostate> discard_document(std::string_view path, const SavedDocuments& saved) {
  const auto admitted = check_document(path, saved);
  if (failed(admitted)) return std::get<Failure>(admitted);
  const auto& document = std::get<AdmittedDocument>(admitted);
  // The whole parent folder goes, so `temporary` must hold only for a document with a folder to
  // itself; a saved download's parent is the Downloads folder.
  if (document.temporary) wipe_and_remove(document.path.parent_path());
  return std::monostate{};
}

}  // namespace tessalock::documents
