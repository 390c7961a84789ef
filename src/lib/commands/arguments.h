// Strict extraction of a command's JSON arguments. The first failure ends the
// call with an error that names the command and the key.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/outcome.h"

namespace tessalock {

class Arguments {
 public:
  Arguments(std::string command, const nlohmann::json* args)
      : command_(std::move(command)), args_(args) {}

  [[nodiscard]] Outcome<std::string> string(const char* key) const;
  [[nodiscard]] Outcome<bool> boolean(const char* key) const;
  // A JSON integer that is not negative: 30000.0, -1 and "1" are refused.
  [[nodiscard]] Outcome<std::uint64_t> unsigned_integer(const char* key) const;
  [[nodiscard]] Outcome<std::vector<std::string>> strings(const char* key) const;
  [[nodiscard]] Outcome<nlohmann::json> object(const char* key) const;
  // Any value, null included; only a missing key is refused.
  [[nodiscard]] Outcome<nlohmann::json> any(const char* key) const;

 private:
  [[nodiscard]] Outcome<const nlohmann::json*> find(const char* key) const;
  Failure wrong(const char* key, const char* expected) const;

  std::string command_;
  const nlohmann::json* args_;
};

}  // namespace tessalock
