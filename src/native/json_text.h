// JSON as it crosses the bridge: parsed strictly, written compactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"

namespace tessalock::native {

// One JSON value, optionally surrounded by white space; nothing for anything
// else (empty text, a cut value, text after the value, nesting deeper than
// kJsonNestingLimit).
inline std::optional<nlohmann::json> parse_json(std::string_view text) {
  auto value = parse_bounded_json(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// No spaces, the keys of every object in sorted order.
inline std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tessalock::native
