/*
 * Checks which origins count as loopback, how two command-line options are read, and how an origin
 * is swapped inside a Context. The swap touches two parallel lists: injected_scripts holds the
 * script text and global_script_hashes its hash at the same index, so both must change together
 * while the other entries stay as they were. When no script for the wanted origin is present, the
 * swap reports false.
 */
#include "lib/service_origin.h"

#include <gtest/gtest.h>

namespace tessalock {
namespace {

TEST(ServiceOrigin, OnlyLoopbackHttpWithAPort) {
  for (const char* origin :
       {"http://127.0.0.1:8790", "http://localhost:1", "http://127.0.0.1:65535"})
    EXPECT_TRUE(is_loopback_origin(origin)) << origin;
  for (const char* origin :
       {"https://127.0.0.1:8790", "http://127.0.0.1", "http://127.0.0.1:0",
        "http://127.0.0.1:65536", "http://127.0.0.1:8790/", "http://127.0.0.1:8790/api",
        "http://127.0.0.2:8790", "http://localhost.example:80", "http://user@127.0.0.1:80",
        "http://127.0.0.1:80\n", ""})
    EXPECT_FALSE(is_loopback_origin(origin)) << origin;
}

TEST(ServiceOrigin, OptionIsReadFromTheCommandLine) {
  char name[] = "tessalock", automation[] = "--automation",
       option[] = "--service-origin=http://127.0.0.1:9000";
  // These arrays do not end in a null pointer as a real argv does, so the count passed with them
  // is the only bound on the read.
  char* with[] = {name, automation, option};
  char* without[] = {name, automation};
  EXPECT_EQ(service_origin_option(3, with), "http://127.0.0.1:9000");
  EXPECT_EQ(service_origin_option(2, without), std::nullopt);
  char range[] = "--range-origin=http://127.0.0.1:9001";
  char* both[] = {name, automation, option, range};
  EXPECT_EQ(range_origin_option(4, both), "http://127.0.0.1:9001");
  EXPECT_EQ(service_origin_option(4, both), "http://127.0.0.1:9000");
  EXPECT_EQ(range_origin_option(3, with), std::nullopt);
}

TEST(ServiceOrigin, TheRangeOriginReplacesOnlyItsOwnScript) {
  const std::string service =
      "Object.defineProperty(window, '__tessalockServiceOrigin', { value: "
      "\"https://vault.example\" "
      "});\n";
  context::Context context;
  context.injected_scripts = {service,
                              "Object.defineProperty(window, '__tessalockRangeOrigin', { value: "
                              "\"https://range.example\" });\n"};
  context.security.global_script_hashes = {"sha256-service", "sha256-old"};
  ASSERT_TRUE(use_range_origin(context, "http://127.0.0.1:9001"));
  EXPECT_EQ(context.injected_scripts[0], service);
  EXPECT_EQ(context.security.global_script_hashes[0], "sha256-service");
  EXPECT_EQ(context.injected_scripts[1],
            "Object.defineProperty(window, '__tessalockRangeOrigin', { value: "
            "\"http://127.0.0.1:9001\" });\n");
  // Only the fact of a change is checked here; the exact digest of a replaced script is compared
  // in the service origin test below.
  EXPECT_NE(context.security.global_script_hashes[1], "sha256-old");

  // The other origin's script is no substitute: with nothing of its own to replace, the call
  // returns false.
  context::Context only_service;
  only_service.injected_scripts = {service};
  EXPECT_FALSE(use_range_origin(only_service, "http://127.0.0.1:9001"));
}

TEST(ServiceOrigin, ReplacesTheBuiltOriginScriptAndItsHash) {
  context::Context context;
  context.injected_scripts = {"first();\n",
                              "Object.defineProperty(window, '__tessalockServiceOrigin', { value: "
                              "\"https://vault.example\" "
                              "});\n"};
  context.security.global_script_hashes = {"sha256-first", "sha256-old"};
  ASSERT_TRUE(use_service_origin(context, "http://127.0.0.1:9000"));
  EXPECT_EQ(context.injected_scripts[0], "first();\n");
  EXPECT_EQ(context.injected_scripts[1],
            "Object.defineProperty(window, '__tessalockServiceOrigin', { value: "
            "\"http://127.0.0.1:9000\" });\n");
  EXPECT_EQ(context.security.global_script_hashes[0], "sha256-first");
  // SHA-256 of the new script, as the generator writes it.
  EXPECT_EQ(context.security.global_script_hashes[1],
            "sha256-03eP/Uek8XLgrUgU4XhokLA+8+hQ+hBLF26ZdrdlPss=");

  context::Context without_origin;
  without_origin.injected_scripts = {"first();\n"};
  EXPECT_FALSE(use_service_origin(without_origin, "http://127.0.0.1:9000"));
}

}  // namespace
}  // namespace tessalock
