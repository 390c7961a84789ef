// The parts of a copy that need no display: the delay's bounds and the
// answer when there is no clipboard at all.
#include <gtest/gtest.h>

#include <limits>

#include "clip/clipboard.h"

namespace tessalock::clip {
namespace {

TEST(ClipBounds, TheDelayIsRaisedToOneSecondAndLoweredToTwoMinutes) {
  struct Case {
    std::uint64_t asked;
    std::int64_t used;
  };
  const Case cases[] = {
      {0, 1'000},         {1, 1'000},
      {999, 1'000},       {1'000, 1'000},
      {30'000, 30'000},   {120'000, 120'000},
      {120'001, 120'000}, {std::numeric_limits<std::uint64_t>::max(), 120'000},
  };
  for (const auto& c : cases) EXPECT_EQ(bounded_clear_delay(c.asked).count(), c.used) << c.asked;
}

TEST(ClipBounds, WithoutADisplayTheCopyFailsAndTheNextOneTriesAgain) {
  ClipboardState state;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto outcome = clip_copy(state, "secret", 1'000);
    ASSERT_TRUE(failed(outcome));
    EXPECT_EQ(std::get<Failure>(outcome).text,
              "Unknown error while interacting with the clipboard: no display");
    EXPECT_FALSE(state.slot.has_value());
  }
}

}  // namespace
}  // namespace tessalock::clip
