/*
 * Checks how find_office() chooses a program: the file named by TESSALOCK_OFFICE if there is one,
 * otherwise the first PATH entry holding a file called "office". plumewick_available() has to
 * agree with the result in each case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/documents/office.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using documents::find_office;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

// "a" holds no office, "b" and "cwd" hold a file of that name, and "c" holds a folder of that
// name. The files are empty, so their contents play no part in the search.
class FindOffice : public ::testing::Test {
 protected:
  FindOffice() {
    for (const char* folder : {"a", "b", "c/office", "cwd"})
      fs::create_directories(scratch_ / folder);
    write_text(scratch_ / "b" / "office", "");
    write_text(scratch_ / "cwd" / "office", "");
    write_text(scratch_ / "configured", "");
  }
  std::string at(const char* name) const { return (scratch_ / name).string(); }

  ScratchFolder scratch_;
};

TEST_F(FindOffice, Table) {
  // An unset PATH finds nothing, but an empty one counts as a single empty entry and gives the
  // relative "office". A trailing slash on an entry is not doubled in the result.
  const struct {
    std::optional<std::string> configured, path;
    std::optional<std::string> found;
  } cases[] = {
      {at("configured"), at("a"), at("configured")},
      {at("a"), at("a") + ":" + at("b"), at("b") + "/office"},             // a folder is skipped
      {at("missing"), at("b"), at("b") + "/office"},                       // a missing file too
      {std::nullopt, at("c") + ":" + at("b") + "/", at("b") + "/office"},  // c/office is a folder
      {std::nullopt, at("a") + "::" + at("b"), "office"},  // empty entry: working folder
      {std::nullopt, at("a"), std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", "", "office"},
  };
  const fs::path previous = fs::current_path();
  // An empty PATH entry means the working folder, so the test moves to one that has an office
  // file. Keep the checks in the loop non-fatal: a failed ASSERT would return before the old
  // folder is restored.
  fs::current_path(scratch_ / "cwd");
  for (const auto& c : cases) {
    const ScopedEnv configured("TESSALOCK_OFFICE", c.configured);
    const ScopedEnv path("PATH", c.path);
    EXPECT_EQ(find_office(), c.found) << c.configured.value_or("-") << " " << c.path.value_or("-");
    EXPECT_EQ(documents::plumewick_available(), c.found.has_value());
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace tessalock
