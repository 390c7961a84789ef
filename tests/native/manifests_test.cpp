// The browsers' native-messaging manifests, in a temporary home folder.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/browser_manifests.h"
#include "settings/build_settings.h"
#include "support.h"

namespace tessalock::native {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// The tests point HOME and XDG_CONFIG_HOME into a fresh temporary folder, create the root folders
// of the browsers that should count as installed, then call write_browser_manifests or
// native_setup and look at the result and the disk. The fixture holds the paths and the
// environment overrides; a test that needs extension identifiers sets them with a ScopedEnv of its
// own. Manifest text is compared byte for byte, so key order, indentation and the absent final
// newline are part of what is checked.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The link names the running process, here the test program, and that is the path the manifests
// written by this process must carry.
std::string executable() { return fs::read_symlink("/proc/self/exe").string(); }

class ManifestsTest : public ::testing::Test {
 protected:
  fs::path install(const fs::path& root) {
    fs::create_directories(root);
    return root;
  }
  // A failure is recorded without ending the test and gives an empty list, so the caller's own
  // comparison still runs.
  std::vector<fs::path> write(bool on) {
    auto outcome = write_browser_manifests(on);
    EXPECT_FALSE(failed(outcome)) << std::get<Failure>(outcome).text;
    return failed(outcome) ? std::vector<fs::path>{} : std::get<std::vector<fs::path>>(outcome);
  }

  // Declaration order matters: the paths are built from dir_ and the overrides from the paths.
  // Destruction runs in reverse, so the environment is restored before the folder is deleted.
  TempDir dir_;
  fs::path home_ = dir_.path() / "home";
  fs::path config_ = dir_.path() / "config";
  ScopedEnv home_env_{"HOME", home_.string()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.string()};
  // Removes a value the developer's shell may hold. An override inside a test goes back to this
  // absent state when the test body ends.
  ScopedEnv ids_env_{"TESSALOCK_EXTENSION_IDS", std::nullopt};
  fs::path firefox_ = home_ / ".mozilla";
  fs::path chrome_ = config_ / "google-chrome";
  fs::path brave_ = config_ / "BraveSoftware/Brave-Browser";
  fs::path edge_ = config_ / "microsoft-edge";
  const char* file_ = "tessalock_desktop_bridge.json";
};

TEST_F(ManifestsTest, NoBrowserInstalledWritesNothing) {
  // With identifiers present, the missing browser folders are the only reason left for writing
  // nothing.
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", "abc");
  EXPECT_TRUE(write(true).empty());
  EXPECT_FALSE(fs::exists(home_));
  EXPECT_FALSE(fs::exists(config_));
}

TEST_F(ManifestsTest, FirefoxAloneGetsItsAddOnIdentifier) {
  install(firefox_);
  install(chrome_);  // skipped: no extension identifiers
  auto file = firefox_ / "native-messaging-hosts" / file_;
  EXPECT_EQ(write(true), std::vector<fs::path>{file});
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"allowed_extensions\": [\n"
            "    \"" +
                std::string(firefox_extension_id()) +
                "\"\n"
                "  ],\n"
                "  \"description\": \"Tessalock desktop: unlocks the Tessalock extension\",\n"
                "  \"name\": \"tessalock_desktop_bridge\",\n"
                "  \"path\": \"" +
                executable() +
                "\",\n"
                "  \"type\": \"stdio\"\n"
                "}");
  EXPECT_FALSE(fs::exists(chrome_ / "NativeMessagingHosts"));
}

TEST_F(ManifestsTest, ChromiumBrowsersShareTheOrigins) {
  // Splitting at commas gives " abcdefgh ", "", " \t " and "ponmlkji\n"; after trimming, two are
  // left and the empty ones are dropped.
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", " abcdefgh ,, \t ,ponmlkji\n");
  install(chrome_);
  install(edge_);
  install(brave_.parent_path());  // the vendor folder without the browser
  auto chrome = chrome_ / "NativeMessagingHosts" / file_;
  auto edge = edge_ / "NativeMessagingHosts" / file_;
  // The order of the list is checked too: Chrome comes before Edge although nothing here sorts the
  // result.
  EXPECT_EQ(write(true), (std::vector<fs::path>{chrome, edge}));
  const std::string expected =
      "{\n"
      "  \"allowed_origins\": [\n"
      "    \"chrome-extension://abcdefgh/\",\n"
      "    \"chrome-extension://ponmlkji/\"\n"
      "  ],\n"
      "  \"description\": \"Tessalock desktop: unlocks the Tessalock extension\",\n"
      "  \"name\": \"tessalock_desktop_bridge\",\n"
      "  \"path\": \"" +
      executable() +
      "\",\n"
      "  \"type\": \"stdio\"\n"
      "}";
  EXPECT_EQ(read_file(chrome), expected);
  EXPECT_EQ(read_file(edge), expected);
  EXPECT_FALSE(fs::exists(brave_));
  // Written again: the same files with the same content.
  EXPECT_EQ(write(true), (std::vector<fs::path>{chrome, edge}));
  EXPECT_EQ(read_file(chrome), expected);
}

TEST_F(ManifestsTest, ExtensionIdentifiers) {
  struct Case {
    std::optional<std::string> value;
    std::vector<std::string> ids;
  };
  // One invalid byte voids the whole value: "a,\xff" gives no identifiers at all, not the valid
  // "a" before the comma.
  const std::vector<Case> cases = {
      {std::nullopt, {}},
      {"", {}},
      {" , ,", {}},
      {"a", {"a"}},
      {" a , b ,,c", {"a", "b", "c"}},
      {"\u00a0a\u3000,\u2003b\u0085", {"a", "b"}},  // Unicode white space
      {"a,\xff", {}},                               // not valid text
  };
  for (const auto& test : cases) {
    ScopedEnv ids("TESSALOCK_EXTENSION_IDS", test.value);
    EXPECT_EQ(extension_ids(), test.ids) << test.value.value_or("(absent)");
  }
}

TEST_F(ManifestsTest, BrowserRootThatIsAFileIsSkipped) {
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", "abc");
  fs::create_directories(config_);
  // The name exists where a browser's root would be, so a check for mere existence would wrongly
  // take it as installed.
  std::ofstream(config_ / "chromium") << "not a folder";
  install(edge_);
  EXPECT_EQ(write(true), std::vector<fs::path>{edge_ / "NativeMessagingHosts" / file_});
}

TEST_F(ManifestsTest, RelativeConfigurationFolderFallsBackToTheHomeFolder) {
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", "abc");
  // Overrides the fixture's absolute path; the expected root becomes .config under HOME, not a
  // folder relative to the working directory.
  ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  install(home_ / ".config/chromium");
  EXPECT_EQ(write(true),
            std::vector<fs::path>{home_ / ".config/chromium/NativeMessagingHosts" / file_});
}

TEST_F(ManifestsTest, FailureStopsAndKeepsEarlierFiles) {
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", "abc");
  install(firefox_);
  install(chrome_);
  install(edge_);
  // A plain file where the manifest folder belongs makes creating that folder fail, even for root,
  // whom permission bits would not stop. Firefox comes before Chrome and Edge after it, which
  // shows both what is kept and what is never reached.
  std::ofstream(chrome_ / "NativeMessagingHosts") << "in the way";
  auto outcome = write_browser_manifests(true);
  ASSERT_TRUE(failed(outcome));
  EXPECT_FALSE(std::get<Failure>(outcome).text.empty());
  EXPECT_TRUE(fs::exists(firefox_ / "native-messaging-hosts" / file_));
  EXPECT_FALSE(fs::exists(edge_ / "NativeMessagingHosts"));
  // The obstacle is still there, so the second attempt fails alike and must pass on the same text.
  auto setup = native_setup(true);
  ASSERT_TRUE(failed(setup));
  EXPECT_EQ(std::get<Failure>(setup).text, std::get<Failure>(outcome).text);
}

TEST_F(ManifestsTest, SwitchingOffRemovesEveryManifest) {
  ScopedEnv ids("TESSALOCK_EXTENSION_IDS", "abc");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(native_setup(false)));  // none there
  for (const auto& root : {firefox_, chrome_, brave_, edge_}) install(root);
  EXPECT_EQ(write(true).size(), 4u);
  // The list names files written, not files removed, so it is empty although four manifests go
  // away. Their folders stay.
  EXPECT_TRUE(write(false).empty());
  for (const auto& folder : {firefox_ / "native-messaging-hosts", chrome_ / "NativeMessagingHosts",
                             brave_ / "NativeMessagingHosts", edge_ / "NativeMessagingHosts"}) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / file_));
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(native_setup(true)));
  EXPECT_TRUE(fs::exists(edge_ / "NativeMessagingHosts" / file_));
}

}  // namespace
}  // namespace tessalock::native
