// The nesting limit on JSON read from outside the process.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/bounded_json.h"

namespace tessalock {
namespace {

// A depth of 3 gives "[[[]]]".
std::string arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A depth of 2 gives {"k":{"k":1}}; the number in the middle adds no level.
std::string objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"k\":";
  text += "1";
  return text + std::string(depth, '}');
}

TEST(BoundedJson, NestingUpToTheLimitIsTakenAndDeeperIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool taken;
  };
  // The mixed rows put a full-depth array inside one more container, which makes limit + 1 in
  // total. In the row with the shallow branch, [2] has closed before the deep one opens, so the
  // count has to follow current depth, not brackets seen.
  const std::vector<Case> cases = {
      {"scalar", "7", true},
      {"arrays at the limit", arrays(kJsonNestingLimit), true},
      {"arrays one deeper", arrays(kJsonNestingLimit + 1), false},
      {"objects at the limit", objects(kJsonNestingLimit), true},
      {"objects one deeper", objects(kJsonNestingLimit + 1), false},
      {"mixed one deeper", "{\"a\":" + arrays(kJsonNestingLimit) + "}", false},
      {"deep branch after a shallow one", "[1,[2]," + arrays(kJsonNestingLimit) + "]", false},
      {"brackets inside strings do not count", "[\"" + arrays(1000) + "\"]", true},
      {"a frame full of brackets", arrays(32'768), false},
      {"deep and cut", std::string(32'768, '['), false},
      {"not JSON", "{\"a\":}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = parse_bounded_json(c.text);
    // Text that is too deep and text that is malformed are refused alike, by a discarded value and
    // not an exception.
    EXPECT_EQ(!value.is_discarded(), c.taken);
    if (c.taken) {
      EXPECT_EQ(value, nlohmann::json::parse(c.text));
    }
  }
}

}  // namespace
}  // namespace tessalock
