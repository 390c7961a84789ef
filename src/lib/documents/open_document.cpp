/*
 * Writes the received bytes into a new private folder and starts a program on the file. The
 * companion is waited for, and the file is then read again to learn whether it was edited; the
 * default application is left running and the answer goes out at once. Neither way removes the
 * folder: its path goes back in the answer.
 */
#include "lib/documents/open_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "lib/documents/document_dir.h"
#include "lib/documents/file_io.h"
#include "lib/documents/file_names.h"
#include "lib/documents/io_error.h"
#include "lib/documents/office.h"
#include "lib/documents/programs.h"
#include "lib/documents/utf8.h"

namespace tessalock::documents {
namespace {

namespace fs = std::filesystem;

// Process 4321 at 17 nanoseconds would give "tessalock-doc-4321-17". The start of the name must
// match `folder_prefix` in guard.cpp, or the document could not be read back through
// `check_document`. The lower limit of 0 keeps a clock set before the epoch from adding a minus
// sign.
std::string temporary_folder_name() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::max<std::chrono::nanoseconds::rep>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  return "tessalock-doc-" + std::to_string(getpid()) + "-" + std::to_string(nanoseconds);
}

// The folder is made by this call alone (never an existing one taken over)
// and is private before anything is written into it.
Outcome<std::monostate> make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return io_failure(error);
  // mkdir fails on an existing name, whereas `create_directories` above accepts one, so only the
  // parents may already be there. The chmod restores owner bits that the file-creation mask took
  // away: a mask of 0277 would leave 0500.
  if (mkdir(folder.c_str(), 0700) != 0 || chmod(folder.c_str(), 0700) != 0) return os_failure();
  return std::monostate{};
}

nlohmann::ordered_json opened(const fs::path& folder, const fs::path& file, std::string_view app,
                              bool changed) {
  // The JSON library throws when it serialises ill-formed UTF-8, and a path can hold any bytes, so
  // both paths are repaired first.
  return {{"dir", to_valid_utf8(folder.native())},
          {"path", to_valid_utf8(file.native())},
          {"app", app},
          {"changed", changed}};
}

Outcome<nlohmann::ordered_json> open_with_companion(const fs::path& folder, const fs::path& file,
                                                    std::string_view written) {
  const auto office = find_office();
  if (!office) return Failure{"no_plumewick"};
  const auto child = start_program(*office, file.string(), Lookup::as_given);
  if (failed(child)) return std::get<Failure>(child);
  const auto success = wait_for_success(std::get<pid_t>(child));
  if (failed(success)) return std::get<Failure>(success);
  // Any exit other than status 0 ends here, before the file is compared, even if the program had
  // saved changes.
  if (!std::get<bool>(success)) return Failure{"editor_failed"};
  const auto now = read_whole_file(file);
  if (failed(now)) return std::get<Failure>(now);
  // The comparison is by content, so saving without an edit counts as unchanged. `written` is only
  // a view: the caller's bytes must stay alive for as long as the editor is open.
  return opened(folder, file, "plumewick", std::get<std::string>(now) != written);
}

Outcome<nlohmann::ordered_json> open_with_default_app(const fs::path& folder,
                                                      const fs::path& file) {
  const auto child = start_program("xdg-open", file.string(), Lookup::along_path);
  if (failed(child)) return std::get<Failure>(child);
  // The opener commonly exits before the application it started, so its end would say nothing
  // about edits; `changed` is therefore a fixed false.
  reap_when_done(std::get<pid_t>(child));
  return opened(folder, file, "default", false);
}

Outcome<nlohmann::ordered_json> write_and_open_document(const std::string& name,
                                                        std::string_view bytes, bool companion) {
  // `clean_file_name` lets a NUL through, so it is caught here, before any folder is made.
  if (has_nul(name)) return nul_failure();
  const fs::path folder = document_dir() / temporary_folder_name();
  if (const auto made = make_private_folder(folder); failed(made)) return std::get<Failure>(made);
  const fs::path file = folder / name;
  const auto written = write_file(file, O_CREAT | O_TRUNC | O_NOFOLLOW, bytes);
  if (failed(written)) return std::get<Failure>(written);
  return companion ? open_with_companion(folder, file, bytes) : open_with_default_app(folder, file);
}

}  // namespace

Outcome<nlohmann::ordered_json> open_document(std::string_view bytes,
                                              const std::optional<std::string>& x_with,
                                              const std::optional<std::string>& x_name) {
  // A missing or unusable header compares unequal, so everything but the exact word goes to the
  // default application.
  const bool companion = usable_header(x_with) == "plumewick";
  return write_and_open_document(clean_file_name(x_name, "document"), bytes, companion);
}

}  // namespace tessalock::documents
