// JSON read from outside the process: strict, and never nested deeper than a
// fixed limit. The parser itself keeps its own stack, but writing, copying and
// comparing a value recurse once per level, on whatever thread holds it; a
// message of a few thousand brackets would otherwise exhaust a thread's stack.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace tessalock {

// The deepest nesting of arrays and objects taken in: far above any request,
// command body, event or saved state the application makes (a bare scalar is
// depth 0, `[]` is depth 1).
inline constexpr int kJsonNestingLimit = 64;

// One JSON value, optionally surrounded by white space. Discarded (see
// `is_discarded()`) for anything else: empty text, a cut value, text after
// the value, invalid UTF-8, or nesting deeper than kJsonNestingLimit.
inline nlohmann::json parse_bounded_json(std::string_view text) {
  bool too_deep = false;
  auto guard = [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    // `depth` counts the containers around the one that starts here.
    bool opens = event == nlohmann::json::parse_event_t::object_start ||
                 event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= kJsonNestingLimit) too_deep = true;
    return !too_deep;
  };
  auto value = nlohmann::json::parse(text, guard, /*allow_exceptions=*/false);
  if (too_deep) return nlohmann::json(nlohmann::json::value_t::discarded);
  return value;
}

}  // namespace tessalock
