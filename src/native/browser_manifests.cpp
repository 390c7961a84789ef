/*
 * Finds the browsers of this user and writes or removes, for each, the small JSON file that names
 * this executable as a native-messaging host. write_browser_manifests drives the rest: it resolves
 * the executable and the home folder, derives the targets from them, then goes through the targets
 * in order. Setup calls it at start when the extension switch is on, and native_setup wraps it as
 * a command. No state is kept between calls; the environment and the disk are read afresh each
 * time.
 */
#include "native/browser_manifests.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "native/bridge_path.h"
#include "native/env_text.h"
#include "native/stream_io.h"
#include "settings/build_settings.h"

namespace tessalock::native {
namespace {

constexpr std::string_view kDescription = "Tessalock desktop: unlocks the Tessalock extension";

// An unset or relative HOME falls back to the user database, since the manifest folders are built
// on this path.
std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && std::filesystem::path(home).is_absolute()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system names no size, and 16,384 bytes are used then. The strings
  // in entry point into this buffer, so pw_dir has to be copied into the returned path while the
  // buffer lives.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16'384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  return found->pw_dir;
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
std::filesystem::path config_folder(const std::filesystem::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && std::filesystem::path(config).is_absolute()) return config;
  return home / ".config";
}

// Unicode's White_Space characters.
bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// `piece` (valid UTF-8) without white space at either end.
std::string_view trimmed(std::string_view piece) {
  // The steps below go by whole characters and rely on valid UTF-8. Splitting at commas keeps that
  // true, because a comma's byte never occurs inside a longer UTF-8 sequence.
  const char* begin = piece.data();
  const char* end = begin + piece.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // The bound matters for a piece of white space only: begin has then reached end, and stepping
  // back would leave the piece.
  while (end > begin) {
    const char* last = g_utf8_prev_char(end);
    if (!is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

Outcome<std::filesystem::path> executable_path() {
  std::error_code error;
  // The link names the running binary however it was started, so the manifest gets a full path
  // even when argv[0] is a bare name.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return os_failure(error.value());
  return path;
}

std::filesystem::path manifest_file(const BrowserTarget& target) {
  return target.manifest_folder / (std::string(kHostName) + ".json");
}

Outcome<std::monostate> write_file(const std::filesystem::path& path, std::string_view text) {
  // The mode is narrowed by the process's umask, and an existing manifest is emptied first so that
  // no tail of a longer old text remains.
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) return os_failure();
  auto written = write_all(file, text);
  // A failing close is reported only when the write succeeded; otherwise the earlier error is the
  // one returned.
  if (::close(file) != 0 && !failed(written)) return os_failure();
  return written;
}

}  // namespace

std::vector<BrowserTarget> browser_targets(const std::filesystem::path& home,
                                           const std::filesystem::path& config) {
  auto chromium = [&](const char* folder) {
    return BrowserTarget{BrowserFamily::chromium, config / folder,
                         config / folder / "NativeMessagingHosts"};
  };
  return {
      {BrowserFamily::firefox, home / ".mozilla", home / ".mozilla" / "native-messaging-hosts"},
      chromium("google-chrome"),
      chromium("chromium"),
      chromium("BraveSoftware/Brave-Browser"),
      chromium("microsoft-edge"),
  };
}

std::vector<std::string> extension_ids() {
  std::vector<std::string> ids;
  auto value = env_text("TESSALOCK_EXTENSION_IDS");
  if (!value) return ids;
  std::string_view rest = *value;
  // For "abc, ,def" the pieces are "abc", a blank that is skipped, and "def". The last piece has
  // no comma after it, so substr takes the rest and the loop ends.
  for (;;) {
    auto comma = rest.find(',');
    auto piece = trimmed(rest.substr(0, comma));
    if (!piece.empty()) ids.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return ids;
}

std::string host_manifest_text(BrowserFamily family, const std::string& executable,
                               const std::vector<std::string>& ids) {
  nlohmann::json manifest{
      {"description", kDescription},
      {"name", kHostName},
      {"path", executable},
      {"type", "stdio"},
  };
  if (family == BrowserFamily::firefox) {
    // The braces make a one-element array here, not a plain string.
    manifest["allowed_extensions"] = {std::string(firefox_extension_id())};
  } else {
    // Starting from an explicit array keeps the field "[]" when ids is empty, where an untouched
    // value would be null.
    auto& origins = manifest["allowed_origins"] = nlohmann::json::array();
    for (const auto& id : ids) origins.push_back(std::string(kChromiumOriginPrefix) + id + "/");
  }
  // Bytes in the executable's path that are not valid UTF-8 become replacement characters; with
  // the default handler dump would throw.
  return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Outcome<std::vector<std::filesystem::path>> write_browser_manifests(bool on) {
  // Both lookups come before on is tested, so either can fail the call when switching off too.
  auto executable = executable_path();
  if (auto* failure = std::get_if<Failure>(&executable)) return *failure;
  auto home = home_folder();
  if (!home) return Failure{"the home folder is unknown"};
  auto targets = browser_targets(*home, config_folder(*home));

  std::vector<std::filesystem::path> written;
  if (!on) {
    for (const auto& target : targets) ::unlink(manifest_file(target).c_str());
    return written;
  }
  auto ids = extension_ids();
  for (const auto& target : targets) {
    std::error_code error;
    // This test must precede create_directories, which would otherwise create the root of a
    // browser that is not installed and make it look installed on the next call. A missing root
    // just skips the target.
    if (!std::filesystem::is_directory(target.root, error)) continue;
    if (target.family == BrowserFamily::chromium && ids.empty()) continue;
    std::filesystem::create_directories(target.manifest_folder, error);
    if (error) return os_failure(error.value());
    auto file = manifest_file(target);
    auto text = host_manifest_text(target.family,
                                   std::get<std::filesystem::path>(executable).string(), ids);
    // Manifests written for earlier targets stay in place when a later one fails.
    if (auto done = write_file(file, text); failed(done)) return done.failure();
    written.push_back(std::move(file));
  }
  return written;
}

Outcome<std::monostate> native_setup(bool on) {
  auto outcome = write_browser_manifests(on);
  if (auto* failure = std::get_if<Failure>(&outcome)) return *failure;
  return std::monostate{};
}

}  // namespace tessalock::native
