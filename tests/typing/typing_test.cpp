/*
 * Calls type_into_previous with ordinary, empty and symbol-bearing text, expecting the same
 * "no_typing" failure and previous.window still unset.
 */
#include <gtest/gtest.h>

#include "typing/type_into_previous.h"

namespace tessalock {
namespace {

TEST(TypeIntoPrevious, AnswersNoTypingWhateverTheValue) {
  typing::Previous previous;
  for (const char* value : {"x", "", "pa$$word"})
    EXPECT_EQ(std::get<Failure>(typing::type_into_previous(previous, value)).text, "no_typing");
  EXPECT_FALSE(previous.window.has_value());
}

}  // namespace
}  // namespace tessalock
