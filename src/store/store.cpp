#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "json/bounded_json.h"

namespace tessalock::store {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string read_whole(const fs::path& path, bool& ok) {
  std::string bytes;
  ok = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      ok = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `folder` and its missing ancestors, owner-only like the rest of the
// app's data folder. An existing folder is no error.
Done create_folders(const fs::path& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0700) == 0) return std::monostate{};
  int error = errno;
  if (error == ENOENT && folder.parent_path() != folder) {
    Done parent = create_folders(folder.parent_path());
    if (failed(parent)) return parent;
    if (::mkdir(folder.c_str(), 0700) == 0) return std::monostate{};
    error = errno;
  }
  return is_folder(folder) ? Done{std::monostate{}} : os_failure(error);
}

Done write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure();
    if (n == 0) return Failure{"the file accepted no bytes"};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::monostate{};
}

Done flush_to_device(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return os_failure();
  }
  return std::monostate{};
}

// Compact, keys in UTF-8 byte order at every level (the object type is a
// std::map, whose std::string order compares bytes as unsigned), integers
// exact, other numbers in their shortest round-trip form.
std::string written_form(const json::object_t& state) {
  // Values come from parsed JSON and are valid UTF-8; replacing guards the
  // write against anything else instead of throwing.
  return json(state).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Store::Store(fs::path path) : path_(std::move(path)) {}

fs::path Store::in_folder(const fs::path& data_dir) { return data_dir / "state.json"; }

json Store::get(const std::vector<std::string>& keys) const {
  std::lock_guard guard(lock_);
  json::object_t state = load();
  json answer = json::object();
  for (const auto& key : keys) {
    auto found = state.find(key);
    if (found != state.end()) answer[key] = found->second;
  }
  return answer;
}

Outcome<std::monostate> Store::set(const json::object_t& items) {
  std::lock_guard guard(lock_);
  json::object_t state = load();
  for (const auto& [key, value] : items) state[key] = value;
  return save(state);
}

Outcome<std::monostate> Store::remove(const std::vector<std::string>& keys) {
  std::lock_guard guard(lock_);
  json::object_t state = load();
  for (const auto& key : keys) state.erase(key);
  return save(state);
}

json::object_t Store::load() const {
  bool ok = false;
  std::string bytes = read_whole(path_, ok);
  if (!ok) return {};
  // Strict JSON, valid UTF-8 only; a key named twice keeps its later value.
  json value = parse_bounded_json(bytes);
  if (!value.is_object()) return {};
  return value.get_ref<json::object_t&>();
}

Outcome<std::monostate> Store::save(const json::object_t& state) const {
  Done folders = create_folders(path_.parent_path());
  if (failed(folders)) return folders;

  fs::path temporary = path_;
  temporary.replace_extension(".json.tmp");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return os_failure();
  Done written = write_all(fd, written_form(state));
  if (!failed(written)) written = flush_to_device(fd);
  if (failed(written)) {
    ::close(fd);
    return written;
  }
  if (::close(fd) != 0) return os_failure();
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) return os_failure();
  return std::monostate{};
}

}  // namespace tessalock::store
