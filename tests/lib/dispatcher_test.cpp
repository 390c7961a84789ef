/*
 * Checks how a command name is looked up in the table and how typed values are taken out of a
 * call's JSON arguments. Lookup is compared by address, so a name must lead back to its own table
 * entry. Extraction gives either the value or a Failure, and the tests tell the two apart with
 * failed() and std::get.
 */
#include <gtest/gtest.h>

#include "commands/arguments.h"
#include "commands/dispatcher.h"

namespace tessalock {
namespace {

TEST(CommandTable, SixteenCommandsFoundByExactName) {
  EXPECT_EQ(command_table().size(), 16u);
  // Comparing addresses also catches a duplicate name: the lookup can return only one of the two
  // entries, so the other would fail here.
  for (const auto& command : command_table()) EXPECT_EQ(find_command(command.name), &command);
  for (const char* name : {"Store_get", "store_get ", "storeget", "store-get", "", "STORE_GET",
                           "plumewick_availabl", "native_answer\n"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
  EXPECT_EQ(find_command("keystore_get")->runs, Runs::Task);
  EXPECT_EQ(find_command("store_get")->runs, Runs::MainThread);
}

TEST(Arguments, ExtractionIsStrict) {
  auto args = nlohmann::json::parse(R"({
    "n": 30000, "big": 18446744073709551615, "frac": 30000.0, "neg": -1, "text": "true",
    "flag": true, "list": ["a", "b"], "mixed": ["a", 1], "obj": {"a": 1}, "nil": null
  })");
  Arguments a("clip_copy", &args);
  EXPECT_EQ(std::get<std::uint64_t>(a.unsigned_integer("n")), 30000u);
  EXPECT_EQ(std::get<std::uint64_t>(a.unsigned_integer("big")), 18446744073709551615u);
  // 30000.0 is refused although its value is whole: the JSON type decides, not the number.
  for (const char* key : {"frac", "neg", "text", "flag", "missing"})
    EXPECT_TRUE(failed(a.unsigned_integer(key))) << key;
  EXPECT_TRUE(std::get<bool>(a.boolean("flag")));
  EXPECT_TRUE(failed(a.boolean("text")));
  EXPECT_EQ(std::get<std::vector<std::string>>(a.strings("list")).size(), 2u);
  EXPECT_TRUE(failed(a.strings("mixed")));
  EXPECT_TRUE(failed(a.object("list")));
  // For any(), a key present with null counts as given; only an absent key fails.
  EXPECT_TRUE(std::get<nlohmann::json>(a.any("nil")).is_null());
  EXPECT_TRUE(failed(a.any("missing")));
  auto missing = std::get<Failure>(a.string("value")).text;
  EXPECT_NE(missing.find("clip_copy"), std::string::npos);
  EXPECT_NE(missing.find("value"), std::string::npos);
  nlohmann::json not_object = nlohmann::json::array();
  EXPECT_TRUE(failed(Arguments("store_get", &not_object).strings("keys")));
}

}  // namespace
}  // namespace tessalock
