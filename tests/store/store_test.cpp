// The state store: written form, damaged files, file errors.
#include <gtest/gtest.h>

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "store/store.h"

namespace tessalock::store {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// A file that can't be opened yields "", the same as an empty one, so callers compare with
// non-empty text.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the bytes are
  // there for the next read.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Success gives "", so comparing with an expected error text also fails when the call unexpectedly
// succeeds.
std::string failure_text(const Outcome<std::monostate>& outcome) {
  return failed(outcome) ? std::get<Failure>(outcome).text : "";
}

// Gives each test its own temporary folder. The data folder inside it is not created here, so
// tests can see whether the store creates it.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessalock-store-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Traversable by the unprivileged user of the read-only case.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have left this folder read-only, and then its entries could not be deleted by an
    // ordinary user. The error is dropped because many tests never create the folder.
    fs::permissions(root_ / "data", fs::perms::owner_all, ignored);
    fs::remove_all(root_);
  }

  fs::path data() const { return root_ / "data"; }
  fs::path state() const { return data() / "state.json"; }

  fs::path root_;
};

TEST_F(StoreTest, ReadingAMissingFileAnswersEmptyAndCreatesNothing) {
  Store store(Store::in_folder(data()));
  EXPECT_EQ(store.get({"a"}), json::object());
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(StoreTest, WritesCompactSortedOwnerOnlyThroughARename) {
  // Neither data nor nested exists yet, so the first set has to create both levels.
  Store store(Store::in_folder(data() / "nested"));
  auto items = json::parse(R"({"b": 1, "a": {"d": true, "c": null}})");
  ASSERT_FALSE(failed(store.set(items.get<json::object_t>())));

  fs::path file = data() / "nested" / "state.json";
  EXPECT_EQ(read_file(file), R"({"a":{"c":null,"d":true},"b":1})");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(data()).permissions(), fs::perms::owner_all);
  // The temporary name must be gone once the write has succeeded.
  EXPECT_FALSE(fs::exists(data() / "nested" / "state.json.tmp"));
}

TEST_F(StoreTest, KeysAreOrderedByTheirUtf8BytesAtEveryLevel) {
  // In UTF-8 é starts with byte 0xC3, above z at 0x7A, so it comes last. B (0x42) precedes b
  // (0x62), and the empty key precedes everything.
  Store store(state());
  auto items = json::parse(R"({"é": 1, "z": {"é": 0, "b": 0, "B": 0}, "A": 3, "": 4})");
  ASSERT_FALSE(failed(store.set(items.get<json::object_t>())));
  EXPECT_EQ(read_file(state()), R"({"":4,"A":3,"z":{"B":0,"b":0,"é":0},"é":1})");
}

TEST_F(StoreTest, StringsEscapeOnlyWhatJsonRequires) {
  Store store(state());
  ASSERT_FALSE(failed(store.set({{"k", "q\"b\\c\x01/é\t"}})));
  EXPECT_EQ(read_file(state()), "{\"k\":\"q\\\"b\\\\c\\u0001/é\\t\"}");
}

TEST_F(StoreTest, NumbersKeepTheirValue) {
  struct Case {
    std::string given;
    std::string written;
  };
  // The integers are the limits of signed and unsigned 64 bits, which a detour through double
  // would round. 30000.0 must keep its fraction so that it reads back as a floating-point number.
  const Case cases[] = {
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"0.1", "0.1"},
      {"-2.5", "-2.5"},
      {"30000.0", "30000.0"},
      {"0.30000000000000004", "0.30000000000000004"},
  };
  Store store(state());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_FALSE(failed(store.set({{"n", json::parse(c.given)}})));
    EXPECT_EQ(read_file(state()), "{\"n\":" + c.written + "}");
  }
  // Beyond 64 bits and tiny or huge fractions: read back as the same double.
  for (double value : {1e300, 5e-324, 1.7976931348623157e308, 123456789012345678901.0}) {
    // Compared by value, not by text, because one double can be written in several ways.
    ASSERT_FALSE(failed(store.set({{"n", value}})));
    EXPECT_EQ(store.get({"n"})["n"].get<double>(), value);
  }
}

TEST_F(StoreTest, GetAnswersRequestedKeysOnceInSortedOrderWithNulls) {
  Store store(state());
  ASSERT_FALSE(failed(store.set({{"b", 2}, {"a", nullptr}, {"c", 3}})));
  // A stored null is returned, whereas a key that isn't stored is left out.
  EXPECT_EQ(store.get({"b", "a", "missing", "b"}).dump(), R"({"a":null,"b":2})");
  EXPECT_EQ(store.get({}), json::object());
}

TEST_F(StoreTest, SetKeepsOtherKeysAndReplacesGivenOnes) {
  Store store(state());
  ASSERT_FALSE(failed(store.set({{"a", 1}, {"b", 1}})));
  ASSERT_FALSE(failed(store.set({{"b", 2}})));
  // An empty set must not clear what is already there.
  ASSERT_FALSE(failed(store.set({})));
  EXPECT_EQ(read_file(state()), R"({"a":1,"b":2})");
}

TEST_F(StoreTest, EmptySetOnAMissingFileWritesAnEmptyObject) {
  Store store(state());
  ASSERT_FALSE(failed(store.set({})));
  EXPECT_EQ(read_file(state()), "{}");
}

TEST_F(StoreTest, RemoveRewritesTheFileEvenWhenNothingIsRemoved) {
  fs::create_directories(data());
  // Spaces, line breaks and unsorted keys make a rewrite visible: removing the absent x still has
  // to leave the compact, sorted form.
  write_file(state(), "{ \"b\" : 1,\n \"a\" : 2 }\n");
  Store store(state());
  ASSERT_FALSE(failed(store.remove({"x"})));
  EXPECT_EQ(read_file(state()), R"({"a":2,"b":1})");
  ASSERT_FALSE(failed(store.remove({"a", "x"})));
  EXPECT_EQ(read_file(state()), R"({"b":1})");
}

TEST_F(StoreTest, TheLaterOfTwoEqualKeysCounts) {
  fs::create_directories(data());
  write_file(state(), R"({"a":1,"a":2})");
  EXPECT_EQ(Store(state()).get({"a"}), json::parse(R"({"a":2})"));
}

TEST_F(StoreTest, DamagedFilesReadAsEmptyAndAreReplacedOnTheNextWrite) {
  // Besides broken syntax, the list has valid JSON that isn't an object, comments, and bytes that
  // are not UTF-8: 0xFF never occurs in it, and 0xC3 needs a second byte. The last entry is
  // balanced but nests 32,768 arrays, so depth alone must make it count as damaged.
  const std::string damaged[] = {
      "[1,2]",
      "{",
      "\"text\"",
      "null",
      "42",
      "true",
      "",
      "{\"k\":1,}",
      "{\"k\":1} x",
      "{/* note */\"k\":1}",
      "{'k':1}",
      "{\"k\":\"\xff\xfe\"}",
      "{\"\xc3\":1}",
      "{\"k\":" + std::string(32'768, '[') + std::string(32'768, ']') + "}",
  };
  // One store serves all rounds, so get must notice bytes written behind its back: after the first
  // round it last wrote {"k":"v"}, yet the next damaged file must read as empty.
  Store store(state());
  fs::create_directories(data());
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes);
    write_file(state(), bytes);
    EXPECT_EQ(store.get({"k"}), json::object());
    ASSERT_FALSE(failed(store.set({{"k", "v"}})));
    EXPECT_EQ(read_file(state()), R"({"k":"v"})");
  }
}

TEST_F(StoreTest, AFolderInPlaceOfTheFileReadsAsEmpty) {
  fs::create_directories(state());
  EXPECT_EQ(Store(state()).get({"k"}), json::object());
}

// Runs `work` where file permissions bind: as an unprivileged user in a child
// process when running as root (root ignores permission bits).
std::string as_unprivileged(const std::function<std::string()>& work) {
  // The child's answer comes back as text through this pipe, since expectations that fail in the
  // child would not be recorded in the parent.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // Groups go first: once setuid has given up root, the process may no longer change them.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    std::string text = work();
    // Signed, so that it compares properly with write's result, which is -1 on error.
    auto size = static_cast<ssize_t>(text.size());
    if (write(pipe_ends[1], text.data(), text.size()) != size) _exit(3);
    // _exit ends the child without running the parent's exit handlers or flushing its copied
    // output buffers a second time.
    _exit(0);
  }
  // While the parent held this end open, the read loop would never see the end of the data.
  close(pipe_ends[1]);
  std::string text;
  char buffer[256];
  // Drained before waiting: a child with more text than the pipe holds would block in write, and
  // waitpid would then never return.
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return text;
}

TEST_F(StoreTest, AReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
  fs::create_directories(data());
  write_file(state(), R"({"old":1})");
  fs::permissions(state(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Creating or renaming a file needs write permission on its folder, so taking that away is what
  // blocks the set. Read and execute stay for others so that the unprivileged user can still reach
  // the old file.
  fs::permissions(data(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);

  std::string refusal = as_unprivileged([path = state()] {
    Store store(path);
    // Shows that the later refusal concerns writing alone and not a file that was out of reach
    // from the start.
    if (store.get({"old"}) != json::parse(R"({"old":1})")) return std::string("unreadable");
    return failure_text(store.set({{"new", 2}}));
  });

  EXPECT_EQ(refusal, "Permission denied (os error 13)");
  EXPECT_EQ(read_file(state()), R"({"old":1})");
  EXPECT_FALSE(fs::exists(data() / "state.json.tmp"));
}

TEST_F(StoreTest, AFolderThatCannotBeCreatedIsAnError) {
  // A regular file stands where a parent folder is needed, so creating data below it fails with
  // error 20. remove fails too, although there is no key to remove, while get just answers empty.
  write_file(root_ / "plain", "x");
  Store store(root_ / "plain" / "data" / "state.json");
  EXPECT_EQ(failure_text(store.set({{"k", 1}})), "Not a directory (os error 20)");
  EXPECT_EQ(failure_text(store.remove({"k"})), "Not a directory (os error 20)");
  EXPECT_EQ(store.get({"k"}), json::object());
}

TEST_F(StoreTest, ARenameOntoAFolderFailsAndLeavesTheTemporaryFile) {
  // The folder data exists and is writable, so the temporary file is written in full. The failure
  // comes at the last step, because a file can't be renamed over a folder.
  fs::create_directories(state() / "inside");
  Store store(state());
  EXPECT_EQ(failure_text(store.set({{"k", 1}})), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(data() / "state.json.tmp"), R"({"k":1})");
  EXPECT_TRUE(fs::is_directory(state()));
}

}  // namespace
}  // namespace tessalock::store
