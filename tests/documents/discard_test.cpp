/*
 * Checks what discard_document() does to a temporary document and to a saved download. The fixture
 * builds a document folder below a scratch XDG_RUNTIME_DIR, and hard links outside that folder let
 * a test read what the files held after their own names are gone.
 */
#include <gtest/gtest.h>

#include "lib/documents/read_side.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

class Discard : public ::testing::Test {
 protected:
  Discard() : runtime_env_("XDG_RUNTIME_DIR", (scratch_ / "run").string()) {
    fs::create_directories(temporary_ / "sub");
    write_text(document_, "secret");
    write_text(temporary_ / "notes", "more secrets");
    write_text(temporary_ / "sub" / "inner.txt", "inner");
    write_text(target_, "target");
    fs::create_symlink(target_, temporary_ / "link");
    // Second names for the files, outside the folder, to see what the
    // removed files held at the end.
    fs::create_hard_link(document_, scratch_ / "seen-document");
    fs::create_hard_link(temporary_ / "notes", scratch_ / "seen-notes");
    fs::create_hard_link(temporary_ / "sub" / "inner.txt", scratch_ / "seen-inner");
  }

  // The order of these members matters: the environment value and the paths are built from
  // scratch_, so it has to be declared first.
  ScratchFolder scratch_;
  ScopedEnv runtime_env_;
  // The guard admits a temporary document only when its folder's name starts with
  // "tessalock-doc-".
  const fs::path temporary_ = scratch_ / "run" / "tessalock-doc-7-8";
  const fs::path document_ = temporary_ / "doc.txt";
  const fs::path target_ = scratch_ / "target.txt";
  documents::SavedDocuments saved_;
};

TEST_F(Discard, ZeroesTheFilesDirectlyInTheFolderAndRemovesIt) {
  EXPECT_FALSE(failed(documents::discard_document(document_.string(), saved_)));

  EXPECT_FALSE(fs::exists(temporary_));
  // "secret" has 6 bytes and "more secrets" 12. The zeros have to be written over the old bytes in
  // place; truncating the file or writing a new one would not give this result.
  EXPECT_EQ(read_text(scratch_ / "seen-document"), std::string(6, '\0'));
  EXPECT_EQ(read_text(scratch_ / "seen-notes"), std::string(12, '\0'));
  EXPECT_EQ(read_text(scratch_ / "seen-inner"), "inner");  // sub-folders are not entered
  EXPECT_EQ(read_text(target_), "target");                 // links are not followed
}

TEST_F(Discard, ASecondDiscardAnswersTheMissingFile) {
  ASSERT_FALSE(failed(documents::discard_document(document_.string(), saved_)));
  // The path can no longer be resolved, so the system's error is answered and not "not_allowed".
  EXPECT_EQ(std::get<Failure>(documents::discard_document(document_.string(), saved_)).text,
            "No such file or directory (os error 2)");
}

TEST_F(Discard, LeavesSavedDownloadsInPlace) {
  const fs::path download = scratch_ / "report.pdf";
  write_text(download, "report");
  // Saved downloads are listed by their canonical path, the form in which the guard reports an
  // admitted file.
  saved_.add(fs::canonical(download));
  // Discarding a saved download succeeds but leaves the file and its contents alone.
  EXPECT_FALSE(failed(documents::discard_document(download.string(), saved_)));
  EXPECT_EQ(read_text(download), "report");
}

}  // namespace
}  // namespace tessalock
