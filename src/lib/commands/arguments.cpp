/*
 * Reads typed values out of a command's JSON arguments. Each typed reader first goes through find,
 * which checks the container and the key, then tests the JSON type itself, so nothing is converted
 * silently: the string "1" is not a number, and 0 is not a boolean. Failures are returned as
 * values whose text names the command.
 */
#include "commands/arguments.h"

namespace tessalock {

// For key "count" and command "copy" with "a string" expected, the text reads: invalid args
// `count` for command `copy`: expected a string.
Failure Arguments::wrong(const char* key, const char* expected) const {
  return {"invalid args `" + std::string(key) + "` for command `" + command_ + "`: expected " +
          expected};
}

Outcome<const nlohmann::json*> Arguments::find(const char* key) const {
  if (args_ == nullptr || !args_->is_object()) {
    return Failure{"invalid args for command `" + command_ + "`: expected a JSON object"};
  }
  auto found = args_->find(key);
  if (found == args_->end()) {
    return Failure{"invalid args `" + std::string(key) + "` for command `" + command_ +
                   "`: command " + command_ + " missing required key " + key};
  }
  // Points into the caller's JSON, so it holds only while that document lives unchanged. A key
  // whose value is null counts as found; the typed readers then refuse it by its type.
  return &*found;
}

Outcome<std::string> Arguments::string(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  const auto* json = std::get<const nlohmann::json*>(value);
  if (!json->is_string()) return wrong(key, "a string");
  return json->get<std::string>();
}

Outcome<bool> Arguments::boolean(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  const auto* json = std::get<const nlohmann::json*>(value);
  if (!json->is_boolean()) return wrong(key, "a boolean");
  return json->get<bool>();
}

Outcome<std::uint64_t> Arguments::unsigned_integer(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  const auto* json = std::get<const nlohmann::json*>(value);
  // The parser stores 30000 as unsigned, -1 as signed and 30000.0 as floating point. An integer
  // too large for 64 bits also becomes floating point and is refused below.
  if (json->is_number_unsigned()) return json->get<std::uint64_t>();
  // A JSON integer parsed as signed is still accepted when not negative.
  if (json->is_number_integer() && json->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(json->get<std::int64_t>());
  return wrong(key, "an unsigned integer");
}

Outcome<std::vector<std::string>> Arguments::strings(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  const auto* json = std::get<const nlohmann::json*>(value);
  if (!json->is_array()) return wrong(key, "an array of strings");
  std::vector<std::string> out;
  // One item of another type refuses the whole array, with no partial result; an empty array gives
  // an empty vector.
  for (const auto& item : *json) {
    if (!item.is_string()) return wrong(key, "an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Outcome<nlohmann::json> Arguments::object(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  const auto* json = std::get<const nlohmann::json*>(value);
  if (!json->is_object()) return wrong(key, "a JSON object");
  // Returns a deep copy, which stays valid independently of the arguments.
  return *json;
}

Outcome<nlohmann::json> Arguments::any(const char* key) const {
  auto value = find(key);
  if (failed(value)) return std::get<Failure>(value);
  return *std::get<const nlohmann::json*>(value);
}

}  // namespace tessalock
