/*
 * Exercises the readers that turn the configuration, the page origins, the web build folder and
 * the window icon into context data. Tests of valid input mostly use the real files under
 * TESSALOCK_CONTEXT_DIR, while altered configurations and small file trees are written to a
 * ScratchFolder first. Refused input has to end in std::runtime_error; the message is not checked.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <unistd.h>

#include "generator/config_reader.h"
#include "generator/security_reader.h"
#include "generator/web_files.h"
#include "generator/window_icon.h"

namespace tessalock::context::generator {
namespace {

using nlohmann::json;

const std::filesystem::path context_dir = TESSALOCK_CONTEXT_DIR;

// A folder under the system's temporary directory, removed with its contents when the object goes.
// The name depends only on the process id, so two objects alive in one process would share the
// folder; keep one at a time.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("context_generator_test_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

  void write(const std::filesystem::path& name, const std::string& text) const {
    // An output stream does not create folders, so "a/b/c.css" needs a/b to be made first.
    std::filesystem::create_directories((path_ / name).parent_path());
    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before a test reads it. An existing file is replaced.
    std::ofstream(path_ / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

// Parsed anew on each call, so a change made for one case does not reach the next.
json real_config() {
  std::ifstream in(context_dir / "config.json");
  return json::parse(in);
}

TEST(ConfigReader, ReadsTheApplicationConfiguration) {
  const Config config = read_config(context_dir / "config.json");
  EXPECT_EQ(config.context.product.identifier, "tessalock-desktopapp");
  ASSERT_EQ(config.context.windows.size(), 2u);
  EXPECT_EQ(config.context.windows[1].label, "quick");
  // The icon comes back as a path below the configuration's own folder, ready to be opened.
  EXPECT_EQ(config.window_icon, context_dir / "icons/32x32.png");
}

// Each case makes one change to the real configuration, so a throw can be put down to that change.
// This relies on the unchanged file being accepted, which the test above checks.
TEST(ConfigReader, RejectsMistakes) {
  const struct {
    const char* mistake;
    std::function<void(json&)> make;
  } cases[] = {
      {"unknown setting", [](json& c) { c["windows"][0]["colour"] = "red"; }},
      {"unknown section", [](json& c) { c["extra"] = json::object(); }},
      {"missing switch", [](json& c) { c["windows"][1].erase("visible"); }},
      {"missing section", [](json& c) { c.erase("bundle"); }},
      {"switch as text", [](json& c) { c["windows"][0]["centred"] = "no"; }},
      {"size as text", [](json& c) { c["windows"][0]["size"]["width"] = "1180"; }},
      {"zero size", [](json& c) { c["windows"][0]["min_size"]["height"] = 0; }},
      {"unknown size field", [](json& c) { c["windows"][1]["size"]["depth"] = 1; }},
      {"repeated label", [](json& c) { c["windows"][1]["label"] = "main"; }},
      {"page with leading slash", [](json& c) { c["windows"][0]["page"] = "/index.html"; }},
      {"no windows", [](json& c) { c["windows"] = json::array(); }},
      {"versions differ", [](json& c) { c["product"]["version"] = "0.1.14"; }},
      {"icon not a name", [](json& c) { c["bundle"]["icons"][0] = 32; }},
  };
  ScratchFolder scratch;
  for (const auto& c : cases) {
    json config = real_config();
    c.make(config);
    scratch.write("config.json", config.dump());
    EXPECT_THROW(read_config(scratch.path() / "config.json"), std::runtime_error) << c.mistake;
  }
}

TEST(PageOrigins, EachBecomesAnInjectedScriptWithItsHash) {
  Context context;
  add_service_origin("https://vault.example", context);
  add_range_origin("http://127.0.0.1:8787", context);
  // Fatal, because index 1 is read below. It belongs to the range origin, which was added second.
  ASSERT_EQ(context.injected_scripts.size(), 2u);
  // The script is compared in full, down to the closing newline, since its hash is taken over this
  // exact text.
  EXPECT_EQ(context.injected_scripts[1],
            "Object.defineProperty(window, '__tessalockRangeOrigin', { value: "
            "\"http://127.0.0.1:8787\" });\n");
  // A script and its hash share an index, so both lists have to grow together.
  EXPECT_EQ(context.security.global_script_hashes[1], script_hash(context.injected_scripts[1]));
  for (const char* origin : {"http://range.example", "https://range.example/api", "ftp://x", ""})
    EXPECT_THROW(add_range_origin(origin, context), std::runtime_error) << origin;
  // A refused origin must leave nothing behind: the two scripts added earlier are still the only
  // ones.
  EXPECT_EQ(context.injected_scripts.size(), 2u);
}

// The files are written out of order to show that the reader sorts them: "." comes before "a", and
// "/a/b" before "/a/z". Hidden files are included, and the empty c.css still has a compressed form
// that is not empty.
TEST(WebFiles, EveryFileRecursivelyInPathOrder) {
  ScratchFolder scratch;
  scratch.write("b.html", "<p>b</p>");
  scratch.write("a/z.js", "z");
  scratch.write("a/b/c.css", "");
  scratch.write(".hidden", "h");
  std::vector<std::string> paths;
  for (const WebFile& file : read_web_files(scratch.path())) {
    paths.push_back(file.path);
    EXPECT_FALSE(file.compressed.empty()) << file.path;
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/.hidden", "/a/b/c.css", "/a/z.js", "/b.html"}));
}

TEST(WebFiles, MissingFolderFails) {
  EXPECT_THROW(read_web_files(context_dir / "no-such-folder"), std::runtime_error);
}

TEST(WindowIcon, DecodesTo4096Bytes) {
  EXPECT_EQ(read_window_icon(context_dir / "icons/32x32.png").size(), 4096u);
}

TEST(WindowIcon, RejectsOtherSizesAndNonPictures) {
  EXPECT_THROW(read_window_icon(context_dir / "icons/128x128.png"), std::runtime_error);
  EXPECT_THROW(read_window_icon(context_dir / "config.json"), std::runtime_error);
}

}  // namespace
}  // namespace tessalock::context::generator
