// The app's own key-value storage: one JSON object in "state.json" in the
// application data folder. No cache: every operation reads the file afresh
// and every change rewrites it whole through a flushed temporary file that is
// renamed over the old one, so a crash leaves either the old or the new file.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/outcome.h"

namespace tessalock::store {

class Store {
 public:
  // `path` is the state file itself, e.g. Store::in_folder(app.data_dir()).
  explicit Store(std::filesystem::path path);

  static std::filesystem::path in_folder(const std::filesystem::path& data_dir);

  const std::filesystem::path& path() const { return path_; }

  // The requested keys that the file holds, with their values (keys sorted,
  // each once). A missing or damaged file reads as {}; never fails.
  nlohmann::json get(const std::vector<std::string>& keys) const;

  // Adds or replaces each item; other keys are kept.
  [[nodiscard]] Outcome<std::monostate> set(const nlohmann::json::object_t& items);

  // Removes each listed key that is present; rewrites the file even when
  // nothing was removed.
  [[nodiscard]] Outcome<std::monostate> remove(const std::vector<std::string>& keys);

 private:
  nlohmann::json::object_t load() const;
  [[nodiscard]] Outcome<std::monostate> save(const nlohmann::json::object_t& state) const;

  std::filesystem::path path_;
  // Guards no data: it makes every read-modify-write one step.
  mutable std::mutex lock_;
};

}  // namespace tessalock::store
