/*
 * Checks what open_document() writes, starts and answers. Shell scripts take the place of the
 * companion program, named by TESSALOCK_OFFICE, and of xdg-open, found along PATH. With the
 * companion the call waits for it to end and reports whether the file changed; otherwise it starts
 * xdg-open and returns without waiting. The document is written to a new folder below
 * XDG_RUNTIME_DIR, which the tests point at scratch folders so they can inspect the result.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "lib/documents/open_document.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using documents::open_document;
using testing::read_text;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

// The first line and the execute permission are both needed for the script to be started directly
// as a program.
void write_script(const fs::path& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

// The default application runs on its own: waits for its report, within
// a generous bound.
bool appears(const fs::path& path) {
  // A steady clock keeps the bound true even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10'000);
  }
  return true;
}

class OpenDocument : public ::testing::Test {
 protected:
  // The scratch bin folder comes first on PATH so that a stub there wins over an installed
  // program. The system folders stay behind it because the stub itself needs grep and mv.
  OpenDocument()
      : runtime_env_("XDG_RUNTIME_DIR", (scratch_ / "run").string()),
        office_env_("TESSALOCK_OFFICE", (scratch_ / "office").string()),
        path_env_("PATH", (scratch_ / "bin").string() + ":/usr/bin:/bin") {
    fs::create_directories(scratch_ / "run");
    fs::create_directories(scratch_ / "bin");
  }

  // Unwraps a successful answer. A failure is recorded with its text and gives an empty object,
  // because a fatal ASSERT cannot be used in a function that returns a value.
  static nlohmann::ordered_json answer(const Outcome<nlohmann::ordered_json>& outcome) {
    if (!failed(outcome)) return std::get<nlohmann::ordered_json>(outcome);
    ADD_FAILURE() << std::get<Failure>(outcome).text;
    return nlohmann::ordered_json::object();
  }

  // The one temporary document folder the call made.
  fs::path made_folder() const {
    // The empty braces stand for the end iterator. None or several folders fail the test, and none
    // gives an empty path so that front() is not called on an empty vector.
    std::vector<fs::path> folders(fs::directory_iterator(scratch_ / "run"), {});
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? fs::path() : folders.front();
  }

  // Declared first because the environment values below are built from its path.
  ScratchFolder scratch_;
  ScopedEnv runtime_env_, office_env_, path_env_;
};

// Whether the file changed is judged by its content, not by its having been written: "abc" over
// "abc" is unchanged, while "XYZ" of the same length counts as changed. A non-zero exit and death
// by a signal both answer "editor_failed".
TEST_F(OpenDocument, CompanionProgramDecidesTheAnswer) {
  const struct {
    std::string script;
    std::string outcome;  // "changed", "unchanged" or the error
    std::string file_after;
  } cases[] = {
      {"exit 0\n", "unchanged", "abc"},
      {"printf XYZ > \"$1\"\n", "changed", "XYZ"},
      {"printf abcd > \"$1\"\n", "changed", "abcd"},
      {"printf abc > \"$1\"\n", "unchanged", "abc"},
      {"exit 1\n", "editor_failed", "abc"},
      {"kill -TERM $$\n", "editor_failed", "abc"},
  };
  for (const auto& c : cases) {
    // Each case gets its own runtime folder, so exactly one document folder can be expected below.
    // It takes precedence over the fixture's setting until the end of the iteration.
    const ScratchFolder run;
    const ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().string());
    write_script(scratch_ / "office", c.script);
    const auto opened = open_document("abc", "plumewick", "letter.txt");
    std::string outcome;
    if (failed(opened))
      outcome = std::get<Failure>(opened).text;
    else
      outcome = std::get<nlohmann::ordered_json>(opened)["changed"] ? "changed" : "unchanged";
    EXPECT_EQ(outcome, c.outcome) << c.script;
    std::vector<fs::path> folders(fs::directory_iterator(run.path()), {});
    // The folder is still there after the call, even when the program failed. Fatal, because
    // front() needs an element.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(read_text(folders.front() / "letter.txt"), c.file_after) << c.script;
  }
}

TEST_F(OpenDocument, AnswersTheFolderAndFileInKeyOrder) {
  // Succeeds only when given exactly one argument that names an existing file, so the document has
  // to be on disk before the program starts. Anything else would come back as "editor_failed".
  write_script(scratch_ / "office", "[ $# = 1 ] && [ -f \"$1\" ] || exit 1\n");
  // The encoded path is decoded and cut down to its last part, "passwd", so the file stays inside
  // the new folder.
  const auto opened = answer(open_document("%PDF", "plumewick", "..%2F..%2Fetc%2Fpasswd"));
  const fs::path folder = made_folder();
  // Comparing the dumped text checks the order of the keys too, since ordered_json keeps them as
  // they were inserted.
  EXPECT_EQ(opened.dump(), nlohmann::ordered_json({{"dir", folder.string()},
                                                   {"path", (folder / "passwd").string()},
                                                   {"app", "plumewick"},
                                                   {"changed", false}})
                               .dump());
  EXPECT_TRUE(
      folder.filename().string().starts_with("tessalock-doc-" + std::to_string(getpid()) + "-"));
  // Only the owner may enter the folder; any group or other permission bit fails the check.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(read_text(folder / "passwd"), "%PDF");
}

TEST_F(OpenDocument, WithoutACompanionProgramTheFileStays) {
  const ScopedEnv no_office("TESSALOCK_OFFICE", std::nullopt);
  EXPECT_EQ(std::get<Failure>(open_document("data", "plumewick", "a.txt")).text, "no_plumewick");
  // The document is written before the program is looked for, so it exists although the call
  // answered an error.
  EXPECT_EQ(read_text(made_folder() / "a.txt"), "data");
}

TEST_F(OpenDocument, RefusesANameThatDecodesToANulByte) {
  // "%00" becomes a NUL byte only after decoding, so the name has to be checked in its decoded
  // form.
  EXPECT_EQ(std::get<Failure>(open_document("x", std::nullopt, "a%00.txt")).text,
            "file name contained an unexpected NUL byte");
}

TEST_F(OpenDocument, ACompanionThatCannotStartAnswersTheSystemError) {
  // The file exists, so the search finds it and the failure comes from starting it. That answers
  // the system's error, unlike "editor_failed", which means the program ran.
  write_text(scratch_ / "office", "not a program");  // no execute permission
  EXPECT_EQ(std::get<Failure>(open_document("x", "plumewick", "a.txt")).text,
            "Permission denied (os error 13)");
}

// The default application is started along PATH and not waited for; a stub
// reports what it was given and what it inherited.
TEST_F(OpenDocument, OtherwiseTheDefaultApplicationOpensTheFile) {
  // An ignored signal stays ignored in a program started from here, unless it is reset before the
  // start.
  signal(SIGPIPE, SIG_IGN);                       // as the application does
  const int stray = open("/dev/null", O_RDONLY);  // a descriptor without close-on-exec
  ASSERT_GE(stray, 0);
  const fs::path report = scratch_ / "report";
  // The stub reports its argument count and first argument, its mask of ignored signals, and
  // "leaked" if the stray descriptor is open in it. It writes to a .part file and renames that, so
  // appears() cannot see a half-written report.
  write_script(scratch_ / "bin" / "xdg-open",
               "{ echo \"$#:$1\"; grep SigIgn /proc/$$/status;"
               " [ -e /proc/$$/fd/" +
                   std::to_string(stray) + " ] && echo leaked; } > \"" + report.string() +
                   ".part\"\nmv \"" + report.string() + ".part\" \"" + report.string() + "\"\n");
  const struct {
    std::optional<std::string> with, name;
    std::string body, file_name;
  } cases[] = {
      {std::nullopt, "notes.txt", "hello", "notes.txt"},
      {"Plumewick", "caf\xC3\xA9.txt", "", "document"},  // wrong case; raw UTF-8 name
  };
  for (const auto& c : cases) {
    // Clears the previous case: made_folder() expects a single folder, and an old report would end
    // the wait too early.
    fs::remove_all(scratch_ / "run");
    fs::create_directories(scratch_ / "run");
    fs::remove(report);
    const auto opened = answer(open_document(c.body, c.with, c.name));
    const fs::path file = made_folder() / c.file_name;
    EXPECT_EQ(opened["app"], "default");
    EXPECT_EQ(opened["changed"], false);
    EXPECT_EQ(opened["path"], file.string());
    EXPECT_EQ(read_text(file), c.body);
    // The call returned without waiting, so the report may not exist yet and has to be awaited
    // before it is read.
    ASSERT_TRUE(appears(report)) << "the default application never ran";
    const std::string seen = read_text(report);
    EXPECT_TRUE(seen.starts_with("1:" + file.string() + "\n")) << seen;
    // Skips the 7 characters of "SigIgn:" and reads the mask as hexadecimal; stoull passes over
    // the white space before it. Signal n is bit n - 1, so SIGPIPE, number 13 on Linux, is 0x1000.
    const auto ignored = std::stoull(seen.substr(seen.find("SigIgn:") + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE still ignored";
    EXPECT_EQ(seen.find("leaked"), std::string::npos);
  }
  close(stray);
  // Signal handling belongs to the whole process, so it is put back for the tests that run after
  // this one.
  signal(SIGPIPE, SIG_DFL);
}

TEST_F(OpenDocument, AMissingDefaultApplicationAnswersTheSystemError) {
  // PATH now holds only the empty bin folder, so xdg-open cannot be found. The call does not wait
  // for the application, yet a failure to start it still has to reach the caller.
  const ScopedEnv path("PATH", (scratch_ / "bin").string());
  EXPECT_EQ(std::get<Failure>(open_document("x", std::nullopt, "a.txt")).text,
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tessalock
