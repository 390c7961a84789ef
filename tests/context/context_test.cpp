/*
 * Checks the values that build_context() returns and the files embedded from the web build. The
 * context tests compare a fresh Context with literal values, so a change to the product, window or
 * icon data has to be repeated here. The embedded-file tests compare embedded_files() with the
 * folder in TESSALOCK_WEB_DIST, by name and by content, then try find_embedded() and decompress()
 * with near-miss paths and broken streams. The last test pins the content type for each file
 * extension.
 */
#include "context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tessalock::context {
namespace {

// The folder the embedded files must match. The comparison holds only while the folder is
// unchanged since the files were embedded.
const std::filesystem::path web_dist = TESSALOCK_WEB_DIST;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so it shows up only as a content mismatch.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Context, ProductPackageAndBundle) {
  const Context c = build_context();
  EXPECT_EQ(c.product.name, "Tessalock");
  EXPECT_EQ(c.product.version, "0.1.13");
  EXPECT_EQ(c.product.identifier, "tessalock-desktopapp");
  EXPECT_EQ(c.package.name, "Tessalock");
  // The version is held as text in product and as three numbers in package; "0.1.13" has to agree
  // with 0, 1 and 13.
  EXPECT_EQ(c.package.version.major, 0);
  EXPECT_EQ(c.package.version.minor, 1);
  EXPECT_EQ(c.package.version.patch, 13);
  EXPECT_EQ(c.package.description, "Tessalock for the desktop");
  EXPECT_EQ(c.package.package_name, "tessalock-desktop");
  // Vector equality checks the order as well as the names. The extra parentheses stop the macro
  // from taking the commas inside the braces as argument separators.
  EXPECT_EQ(c.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.png",
                                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.bundle.minimum_system_version, "10.13");
}

TEST(Context, WindowIconIs32By32Rgba) {
  const Context c = build_context();
  // 32 x 32 pixels of 4 bytes make 4096. This has to be fatal, because the lambda below indexes
  // without a bounds check.
  ASSERT_EQ(c.window_icon_rgba.size(), 4096u);
  // Pixels lie row by row, with alpha as the fourth byte of each. For (16, 16) the index is (16 *
  // 32 + 16) * 4 + 3 = 2115.
  const auto alpha = [&](int x, int y) { return c.window_icon_rgba[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // the rounded corner is transparent
  EXPECT_EQ(alpha(16, 16), 255);
}

TEST(Context, WindowsMainThenQuick) {
  const Context c = build_context();
  // Fatal, because the next two lines bind references to both elements.
  ASSERT_EQ(c.windows.size(), 2u);
  const WindowDef& main = c.windows[0];
  const WindowDef& quick = c.windows[1];
  // Addresses are compared, so window() has to return a pointer into c.windows and not to a copy.
  // The lookup is case-sensitive, and an unknown label gives nullptr.
  EXPECT_EQ(c.window("main"), &main);
  EXPECT_EQ(c.window("quick"), &quick);
  EXPECT_EQ(c.window("Main"), nullptr);

  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Tessalock");
  EXPECT_EQ(quick.label, "quick");
  EXPECT_EQ(quick.page, "quick.html");
  EXPECT_EQ(quick.title, "Tessalock quick search");

  EXPECT_EQ(main.size.width, 1180);
  EXPECT_EQ(main.size.height, 760);
  // Stops the test before an empty optional is dereferenced, which would be undefined.
  ASSERT_TRUE(main.min_size.has_value());
  EXPECT_EQ(main.min_size->width, 420);
  EXPECT_EQ(main.min_size->height, 480);
  EXPECT_EQ(quick.size.width, 560);
  EXPECT_EQ(quick.size.height, 380);
  EXPECT_FALSE(quick.min_size.has_value());
  for (const WindowDef* w : {&main, &quick}) {
    EXPECT_FALSE(w->max_size.has_value()) << w->label;
    EXPECT_FALSE(w->position.has_value()) << w->label;
  }

  // Each row pairs a pointer to a bool member with the value expected in either window. The name
  // serves only the failure message, so a new switch needs just one more row.
  const struct {
    const char* name;
    bool WindowDef::*field;
    bool main;
    bool quick;
  } switches[] = {
      {"centred", &WindowDef::centred, false, true},
      {"resizable", &WindowDef::resizable, true, false},
      {"decorations", &WindowDef::decorations, true, false},
      {"visible", &WindowDef::visible, true, false},
      {"always_on_top", &WindowDef::always_on_top, false, true},
      {"skip_taskbar", &WindowDef::skip_taskbar, false, true},
      {"created_at_start", &WindowDef::created_at_start, true, true},
      {"maximizable", &WindowDef::maximizable, true, true},
      {"minimizable", &WindowDef::minimizable, true, true},
      {"closable", &WindowDef::closable, true, true},
      {"focused", &WindowDef::focused, true, true},
      {"focusable", &WindowDef::focusable, true, true},
      {"drag_drop", &WindowDef::drag_drop, true, true},
      {"shadow", &WindowDef::shadow, true, true},
      {"fullscreen", &WindowDef::fullscreen, false, false},
      {"maximized", &WindowDef::maximized, false, false},
      {"transparent", &WindowDef::transparent, false, false},
      {"always_on_bottom", &WindowDef::always_on_bottom, false, false},
      {"visible_on_all_workspaces", &WindowDef::visible_on_all_workspaces, false, false},
      {"content_protected", &WindowDef::content_protected, false, false},
      {"hidden_title", &WindowDef::hidden_title, false, false},
      {"accepts_first_click", &WindowDef::accepts_first_click, false, false},
      {"link_previews", &WindowDef::link_previews, true, true},
      {"general_autofill", &WindowDef::general_autofill, true, true},
      {"private_browsing", &WindowDef::private_browsing, false, false},
      {"https_scheme", &WindowDef::https_scheme, false, false},
      {"zoom_hotkeys", &WindowDef::zoom_hotkeys, false, false},
      {"browser_extensions", &WindowDef::browser_extensions, false, false},
  };
  for (const auto& s : switches) {
    // Member access binds tighter than .*, so this reads main.*(s.field). For the first row it
    // compares main.centred with false, and the next line compares quick.centred with true.
    EXPECT_EQ(main.*s.field, s.main) << "main." << s.name;
    EXPECT_EQ(quick.*s.field, s.quick) << "quick." << s.name;
  }
}

// The set sorts the paths by their bytes, which is the order the embedded list must have.
// Comparing whole vectors also catches missing, extra and repeated entries.
TEST(EmbeddedFiles, HoldEveryFileOfTheWebBuildInPathOrder) {
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(web_dist)) {
    // The iterator also yields the folders it descends into; only files have an embedded entry.
    if (entry.is_regular_file()) {
      // Turns a path on disk into the embedded form: assets/App.css below web_dist becomes
      // "/assets/App.css", with forward slashes on every platform.
      on_disk.insert("/" + entry.path().lexically_relative(web_dist).generic_string());
    }
  }
  std::vector<std::string> embedded;
  for (const EmbeddedFile& file : embedded_files()) embedded.emplace_back(file.path);
  EXPECT_EQ(embedded, std::vector<std::string>(on_disk.begin(), on_disk.end()));
}

TEST(EmbeddedFiles, EachDecompressesToItsFile) {
  // Without this check an empty list would pass, as the loop would have nothing to compare.
  ASSERT_FALSE(embedded_files().empty());
  for (const EmbeddedFile& file : embedded_files()) {
    const std::optional<std::string> bytes = decompress(file);
    ASSERT_TRUE(bytes.has_value()) << file.path;
    // The leading slash has to go: joining web_dist with an absolute path such as "/index.html"
    // would drop web_dist altogether.
    EXPECT_EQ(*bytes, read_file(web_dist / file.path.substr(1))) << file.path;
    // The lookup must return the very entry being iterated, not an equal copy, so the table has to
    // stay at one address between calls.
    EXPECT_EQ(find_embedded(file.path), &file) << file.path;
  }
}

// Window pages are stored without a leading slash and embedded paths with one, so "quick.html" is
// looked up as "/quick.html".
TEST(EmbeddedFiles, WindowPagesArePresent) {
  for (const WindowDef& w : build_context().windows) {
    EXPECT_NE(find_embedded("/" + w.page), nullptr) << w.page;
  }
}

// Near misses of a real page. The lookup must not add or drop slashes, fold case, complete an
// extension or serve a default page for "/".
TEST(EmbeddedFiles, LookupIsByExactPath) {
  for (const std::string_view path :
       {"/no-such-file.html", "index.html", "/INDEX.HTML", "/Index.html", "/index.htm", "/index",
        "/", "", "/index.html/", "//index.html"}) {
    EXPECT_EQ(find_embedded(path), nullptr) << path;
  }
}

TEST(EmbeddedFiles, DamagedStreamGivesNothing) {
  const EmbeddedFile* page = find_embedded("/index.html");
  ASSERT_NE(page, nullptr);
  // The length is passed explicitly because compressed data may hold zero bytes, which would
  // otherwise end the string early.
  const std::string whole(reinterpret_cast<const char*>(page->data), page->size);
  // Each of these must give nullopt and not whatever was decoded before the damage. The fourth
  // case needs the decoder to notice input left over after a complete stream.
  const std::string damaged[] = {
      "",                                      // no stream at all
      whole.substr(0, whole.size() - 1),       // cut short
      whole.substr(0, whole.size() / 2),       // cut in the middle
      whole + "x",                             // more after the end of the stream
      std::string("\xff\xff\xff\xff\xff", 5),  // not Brotli
  };
  for (const std::string& bytes : damaged) {
    // The entry only points at the bytes, so the string has to outlive it; the array does.
    const EmbeddedFile file{"/index.html", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size()};
    EXPECT_EQ(decompress(file), std::nullopt) << bytes.size() << " bytes";
  }
}

// Only the last extension counts, so "main.js.map" is JSON and "archive.tar.gz" falls back to the
// binary default. Case is ignored, as "/icon.PNG" shows, and a dot in a folder name is no
// extension, as "/assets.d/README" shows.
TEST(ContentTypes, ByExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/main-B725Q1bW.js", "text/javascript; charset=utf-8"},
      {"/assets/worker.mjs", "text/javascript; charset=utf-8"},
      {"/assets/App.css", "text/css; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/vault-tiles/vault-01-steel-blue.webp", "image/webp"},
      {"/icon.PNG", "image/png"},
      {"/assets/font-600-normal.woff", "font/woff"},
      {"/assets/font-600-normal.woff2", "font/woff2"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/data.json", "application/json"},
      {"/assets/main.js.map", "application/json"},
      {"/sodium.wasm", "application/wasm"},
      {"/favicon.ico", "image/x-icon"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/assets.d/README", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace tessalock::context
