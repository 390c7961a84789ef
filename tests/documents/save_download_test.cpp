/*
 * Checks how bytes are saved into the Downloads folder under the home folder: the name picked, the
 * path returned and the failure texts. The fixture points HOME at a scratch folder and unsets
 * USERPROFILE. Its save helper folds success and failure into one string, so an assertion can
 * compare either. Saved paths are also recorded in a shared SavedDocuments, which one test hands
 * to the calls that read and discard documents.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "lib/documents/read_side.h"
#include "lib/downloads/save_download.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using downloads::save_download;
using testing::read_text;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

class SaveDownload : public ::testing::Test {
 protected:
  SaveDownload()
      : home_env_("HOME", (scratch_ / "home").string()),
        profile_env_("USERPROFILE", std::nullopt) {}

  std::string save(std::string_view bytes, const std::optional<std::string>& name) {
    const auto saved = save_download(saved_, bytes, name);
    if (failed(saved)) return "error: " + std::get<Failure>(saved).text;
    return std::get<nlohmann::json>(saved).get<std::string>();
  }
  fs::path downloads() const { return scratch_ / "home" / "Downloads"; }

  // Declared first: the variables are built from this path, and destruction in reverse order
  // restores them before the folder is removed.
  ScratchFolder scratch_;
  ScopedEnv home_env_, profile_env_;
  documents::SavedDocuments saved_;
};

TEST_F(SaveDownload, PicksTheFirstFreeName) {
  fs::create_directories(downloads() / "taken.txt");  // a folder counts as taken
  write_text(downloads() / "report.pdf", "1");
  write_text(downloads() / "report (2).pdf", "2");
  fs::create_symlink(scratch_ / "nowhere", downloads() / "dangling");  // so does a dangling link
  // The rows run in order and share one folder, so a repeated name meets the files of earlier
  // rows: report.pdf gives (3), then (4). The number goes before the last dot, names are
  // percent-decoded before the last path part is kept, and a missing name, "..." or raw non-ASCII
  // bytes fall back to "download".
  const struct {
    std::optional<std::string> name;
    std::string file;
  } cases[] = {
      {"report.pdf", "report (3).pdf"},
      {"report.pdf", "report (4).pdf"},
      {"taken.txt", "taken (2).txt"},
      {"dangling", "dangling (2)"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {"README", "README"},
      {"README", "README (2)"},
      {"name.", "name."},
      {"name.", "name (2)."},
      {std::nullopt, "download"},
      {"...", "download (2)"},
      {"caf\xC3\xA9.txt", "download (3)"},
      {"..%2Fx%2Fy.txt", "y.txt"},
      {"C%3A%5Cx%5Cz.txt", "z.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(save("data", c.name), (downloads() / c.file).string());
  EXPECT_EQ(read_text(downloads() / "report.pdf"), "1");
  EXPECT_EQ(read_text(downloads() / "report (3).pdf"), "data");
  // It would exist if a save had written through the dangling link.
  EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
}

TEST_F(SaveDownload, WritesTheBytesAndRecordsTheResolvedPath) {
  fs::create_directories(scratch_ / "real-home");
  fs::create_symlink(scratch_ / "real-home", scratch_ / "linked-home");
  const ScopedEnv home("HOME", (scratch_ / "linked-home").string());
  const std::string bytes("\0\xFF pdf", 6);
  const std::string path = save(bytes, "file.bin");
  EXPECT_EQ(path, (scratch_ / "linked-home" / "Downloads" / "file.bin").string());
  // The caller gets the path as HOME spells it, while the record holds the path with its links
  // resolved.
  EXPECT_TRUE(saved_.contains(fs::canonical(scratch_ / "real-home" / "Downloads" / "file.bin")));
  EXPECT_EQ(std::get<Bytes>(documents::read_document(path, saved_)).data, bytes);
  EXPECT_FALSE(failed(documents::discard_document(path, saved_)));
  // Discarding succeeds yet leaves the saved download on disk.
  EXPECT_EQ(read_text(path), bytes);

  EXPECT_EQ(read_text(save("", "empty")), "");
}

TEST_F(SaveDownload, FindsTheHomeFolder) {
  {
    const ScopedEnv home("HOME", std::nullopt);
    const ScopedEnv profile("USERPROFILE", (scratch_ / "profile").string());
    EXPECT_EQ(save("x", "a.txt"), (scratch_ / "profile" / "Downloads" / "a.txt").string());
  }
  const ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(save("x", "a.txt"), "error: no_home");
  write_text(scratch_ / "plain-file", "");
  const ScopedEnv file_home("HOME", (scratch_ / "plain-file").string());
  EXPECT_EQ(save("x", "a.txt"), "error: Not a directory (os error 20)");
  // HOME still names a plain file, so this text shows that the bad name is reported ahead of the
  // unusable folder.
  EXPECT_EQ(save("x", "a%00.txt"), "error: file name contained an unexpected NUL byte");
}

TEST_F(SaveDownload, ShortensANameTheFileSystemWouldRefuse) {
  std::string header, stem;
  for (int i = 0; i < 200; ++i) header += "%C3%9C";
  for (int i = 0; i < 125; ++i) stem += "\xC3\x9C";
  const std::string first = save("one", header + ".png");
  const std::string second = save("two", header + ".png");
  // 125 two-byte letters and ".png" make 254 bytes; one more letter would make 256, past the usual
  // limit of 255. The second name ends in the 8 bytes " (2).png", so its stem shrinks to 123
  // letters, again 254 bytes.
  EXPECT_EQ(first, (downloads() / (stem + ".png")).string());
  EXPECT_EQ(fs::path(second).filename().string().size(), 254U);
  EXPECT_TRUE(second.ends_with(" (2).png"));
  EXPECT_EQ(read_text(first), "one");
  EXPECT_EQ(read_text(second), "two");
}

TEST_F(SaveDownload, OverlappingSavesNeverShareAName) {
  std::vector<std::string> paths(16);
  std::vector<std::thread> threads;
  // Each thread writes its own element and the vector is not resized meanwhile, so the results
  // need no lock.
  for (auto& path : paths) threads.emplace_back([&] { path = save("same", "clash.txt"); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
  for (const auto& path : paths) EXPECT_EQ(read_text(path), "same");
}

}  // namespace
}  // namespace tessalock
