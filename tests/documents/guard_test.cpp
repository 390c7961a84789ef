/*
 * Checks which paths check_document() admits and how the read, stat and discard commands behave
 * behind it. A path is resolved first and judged afterwards: it is temporary when it lies below
 * the runtime folder and its own parent's name starts with "tessalock-doc-", saved when it is in
 * the SavedDocuments list, and otherwise refused with "not_allowed". The fixture lays out files on
 * both sides of these rules.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/documents/guard.h"
#include "lib/documents/read_side.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using documents::AdmittedDocument;
using documents::check_document;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

// A document folder with one temporary document, a saved download outside it
// and a few things that must not pass.
class Guard : public ::testing::Test {
 protected:
  Guard() : runtime_env_("XDG_RUNTIME_DIR", (scratch_ / "run").string()) {
    fs::create_directories(temporary_ / "sub");
    fs::create_directories(scratch_ / "run" / "other");
    // Two edge cases in one: the prefix with nothing after it, and a document folder that is not
    // directly below the runtime folder. Both are admitted.
    fs::create_directories(scratch_ / "run" / "deeper" / "tessalock-doc-");
    fs::create_directories(scratch_ / "downloads");
    write_text(document_, "secret");
    write_text(temporary_ / "sub" / "nested.txt", "");
    write_text(scratch_ / "run" / "other" / "doc.txt", "");
    write_text(scratch_ / "run" / "deeper" / "tessalock-doc-" / "doc.txt", "");
    write_text(saved_file_, "saved");
    saved_.add(fs::canonical(saved_file_));
    // The two links are opposites: "outside" sits in the document folder but leads out of it,
    // while "into" sits elsewhere but leads to the document.
    fs::create_symlink("/etc/passwd", temporary_ / "outside");
    fs::create_symlink(document_, scratch_ / "into");
  }

  // scratch_ comes first because the members below are built from its path.
  ScratchFolder scratch_;
  ScopedEnv runtime_env_;
  const fs::path temporary_ = scratch_ / "run" / "tessalock-doc-1-2";
  const fs::path document_ = temporary_ / "doc.txt";
  const fs::path saved_file_ = scratch_ / "downloads" / "report.pdf";
  documents::SavedDocuments saved_;
};

TEST_F(Guard, AdmitsOnlyTemporaryDocumentsAndSavedDownloads) {
  // Missing files answer the system's error and not "not_allowed", because resolving fails before
  // anything is judged. The row with two ".." steps resolves to the downloads folder, which is
  // neither a temporary document nor a listed download.
  const struct {
    fs::path path;
    std::string verdict;  // "temporary", "saved" or the error text
  } cases[] = {
      {document_, "temporary"},
      {temporary_ / "sub" / ".." / "doc.txt", "temporary"},  // ".." resolved first
      {scratch_ / "into", "temporary"},                      // a link is judged by its target
      {scratch_ / "run" / "deeper" / "tessalock-doc-" / "doc.txt", "temporary"},
      {saved_file_, "saved"},
      {scratch_ / "downloads" / ".." / "downloads" / "report.pdf", "saved"},
      {"/etc/passwd", "not_allowed"},
      {temporary_, "not_allowed"},                         // the folder itself
      {temporary_ / "sub" / "nested.txt", "not_allowed"},  // its own folder lacks the prefix
      {scratch_ / "run" / "other" / "doc.txt", "not_allowed"},
      {temporary_ / "outside", "not_allowed"},  // a link that leaves the folder
      {scratch_ / "run" / "tessalock-doc-1-2" / ".." / ".." / "downloads", "not_allowed"},
      {temporary_ / "missing.txt", "No such file or directory (os error 2)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const auto admitted = check_document(c.path.string(), saved_);
    std::string verdict;
    if (failed(admitted))
      verdict = std::get<Failure>(admitted).text;
    else
      verdict = std::get<AdmittedDocument>(admitted).temporary ? "temporary" : "saved";
    EXPECT_EQ(verdict, c.verdict) << c.path;
    if (!failed(admitted)) {
      // The caller gets the resolved path and not the one it passed in: for the link "into" that
      // is the document itself.
      EXPECT_EQ(std::get<AdmittedDocument>(admitted).path, fs::canonical(c.path));
    }
  }
}

TEST_F(Guard, RefusesPathsWithNulBytes) {
  // The explicit length of 5 keeps the NUL and the four characters after it. Cut at the NUL, the
  // path would name the admitted document, so the check has to cover the whole string.
  const std::string path = document_.string() + std::string("\0.txt", 5);
  EXPECT_EQ(std::get<Failure>(check_document(path, saved_)).text,
            "file name contained an unexpected NUL byte");
}

TEST_F(Guard, FallsBackToTmpdirWhenTheRuntimeFolderIsMissing) {
  // These override the fixture's setting for this test. "absent" is never created, so the document
  // can only be admitted through TMPDIR, which now names the folder above it.
  const ScopedEnv runtime("XDG_RUNTIME_DIR", (scratch_ / "absent").string());
  const ScopedEnv tmpdir("TMPDIR", (scratch_ / "run").string());
  EXPECT_FALSE(failed(check_document(document_.string(), saved_)));
}

TEST_F(Guard, ReadAndStatAnswerTheAdmittedFile) {
  const auto bytes = documents::read_document(document_.string(), saved_);
  ASSERT_FALSE(failed(bytes));
  EXPECT_EQ(std::get<Bytes>(bytes).data, "secret");

  // UTIME_OMIT leaves the access time alone. The answer is the size and the modification time in
  // whole milliseconds: 1700000000 s and 123456789 ns give 1700000000123, and "secret" has 6
  // bytes.
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, document_.c_str(), times, 0), 0);
  EXPECT_EQ(std::get<nlohmann::json>(documents::stat_document(document_.string(), saved_)),
            nlohmann::json::array({6, 1700000000123}));

  // One day before 1970. The answer is held at 0 and does not go negative.
  const timespec before_epoch[2] = {{0, UTIME_OMIT}, {-86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, saved_file_.c_str(), before_epoch, 0), 0);
  EXPECT_EQ(std::get<nlohmann::json>(documents::stat_document(saved_file_.string(), saved_)),
            nlohmann::json::array({5, 0}));
}

TEST_F(Guard, ReadSideCommandsRefuseWhatTheGuardRefuses) {
  EXPECT_EQ(std::get<Failure>(documents::read_document("/etc/passwd", saved_)).text, "not_allowed");
  // The document folder itself is refused, although the file inside it is admitted.
  EXPECT_EQ(std::get<Failure>(documents::stat_document(temporary_.string(), saved_)).text,
            "not_allowed");
  EXPECT_EQ(std::get<Failure>(documents::discard_document(temporary_.string(), saved_)).text,
            "not_allowed");
  // The refused discard just above must not have removed the folder's contents.
  EXPECT_TRUE(fs::exists(document_));
}

}  // namespace
}  // namespace tessalock
