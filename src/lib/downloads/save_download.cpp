#include "lib/downloads/save_download.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "lib/documents/file_io.h"
#include "lib/documents/file_names.h"
#include "lib/documents/io_error.h"
#include "lib/documents/utf8.h"
#include "lib/downloads/download_names.h"

namespace tessalock::downloads {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> home_folder() {
  for (const char* variable : {"HOME", "USERPROFILE"})
    if (const char* value = std::getenv(variable)) return fs::path(value);
  return std::nullopt;
}

// Creates the first free name exclusively: a name already taken by anything
// (file, folder, even a dangling link) moves on to the next counter, and two
// saves can never end up writing the same file.
Outcome<fs::path> write_free_file(const fs::path& folder, const std::string& name,
                                  std::string_view bytes) {
  const SplitName split = split_name(name);
  fs::path candidate = folder / name;
  for (unsigned long counter = 2;; ++counter) {
    const documents::Descriptor file(
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.valid()) {
      const auto written = documents::write_all(file.get(), bytes);
      if (failed(written)) return std::get<Failure>(written);
      return candidate;
    }
    if (errno != EEXIST) return os_failure();
    candidate = folder / numbered_name(split, counter);
  }
}

}  // namespace

Outcome<nlohmann::json> save_download(documents::SavedDocuments& saved, std::string_view bytes,
                                      const std::optional<std::string>& x_name) {
  const std::string cleaned = documents::clean_file_name(x_name, "download");
  if (documents::has_nul(cleaned)) return documents::nul_failure();
  // A name longer than the file system takes is cut short rather than refused.
  const std::string name = fitting_name(cleaned);
  const auto home = home_folder();
  if (!home) return Failure{"no_home"};
  const fs::path folder = *home / "Downloads";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return documents::io_failure(error);
  const auto written = write_free_file(folder, name, bytes);
  if (failed(written)) return std::get<Failure>(written);
  const fs::path& path = std::get<fs::path>(written);
  if (const fs::path canonical = fs::canonical(path, error); !error) saved.add(canonical);
  return documents::to_valid_utf8(path.native());
}

}  // namespace tessalock::downloads
