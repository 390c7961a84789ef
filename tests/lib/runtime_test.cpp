// Task commands through the real dispatcher and runtime, in an application
// that is never started: calls that wait long leave the workers free, and
// quitting with calls still queued answers them without touching a gone App.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "commands/dispatcher.h"
#include "context.h"
#include "lib/documents/saved_documents.h"
#include "scratch.h"

namespace tessalock {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_text;

// Answers by call name, from whichever thread gives them.
class Answers {
 public:
  std::shared_ptr<shell::Responder> responder(const std::string& name) {
    return std::make_shared<shell::Responder>([this, name](shell::Answer answer) {
      std::lock_guard lock(mutex_);
      ++count_[name];
      got_.emplace(name, std::move(answer));
      changed_.notify_all();
    });
  }

  // The answer, once there; nullopt after a generous bound.
  std::optional<shell::Answer> wait_for(const std::string& name) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return got_.contains(name); });
    auto found = got_.find(name);
    return found == got_.end() ? std::nullopt : std::optional(found->second);
  }

  bool has(const std::string& name) {
    std::lock_guard lock(mutex_);
    return got_.contains(name);
  }
  int times_answered(const std::string& name) {
    std::lock_guard lock(mutex_);
    return count_[name];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, shell::Answer> got_;
  std::map<std::string, int> count_;
};

class TaskCommands : public ::testing::Test {
 protected:
  TaskCommands()
      : app_(std::make_unique<shell::App>(context::build_context(),
                                          std::vector<std::unique_ptr<shell::Plugin>>{},
                                          shell::Hooks{}, shell::Options{})),
        home_("HOME", (scratch_ / "home").string()),
        runtime_dir_("XDG_RUNTIME_DIR", (scratch_ / "run").string()),
        office_("TESSALOCK_OFFICE", (scratch_ / "office").string()) {
    fs::create_directories(scratch_ / "run");
    app_->manage(std::make_shared<documents::SavedDocuments>());
  }

  // Calls `command` as the main window would; `name` tells its answer apart.
  void call(const std::string& name, const std::string& command, shell::Arguments arguments) {
    shell::Invocation invocation;
    invocation.key = command;
    invocation.window = "main";
    invocation.arguments = std::move(arguments);
    invocation.responder = answers_.responder(name);
    ASSERT_TRUE(invoke_handler(*app_, invocation, runtime_));
  }

  ScratchFolder scratch_;
  Answers answers_;
  std::unique_ptr<shell::App> app_;
  Runtime runtime_;  // shut down before the App goes, as in the application
  ScopedEnv home_, runtime_dir_, office_;
};

TEST_F(TaskCommands, OpenCompanionDocumentsLeaveTheWorkersFree) {
  // The companion editor stays open until it reads a line from the pipe.
  const fs::path pipe = scratch_ / "close-editor";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int release = open(pipe.c_str(), O_RDWR);  // never blocks; keeps the pipe alive
  ASSERT_GE(release, 0);
  write_text(scratch_ / "office", "#!/bin/sh\nread line < '" + pipe.string() + "'\n");
  fs::permissions(scratch_ / "office", fs::perms::owner_all);

  const int editors = Runtime::kWorkers + 2;
  for (int i = 0; i < editors; ++i)
    call("open " + std::to_string(i), "open_document",
         shell::RawBody{"text", {{"x-with", "plumewick"}, {"x-name", "doc.txt"}}});
  call("save", "save_download", shell::RawBody{"saved", {{"x-name", "saved.txt"}}});

  auto saved = answers_.wait_for("save");
  ASSERT_TRUE(saved.has_value()) << "save_download waited behind the editors";
  EXPECT_TRUE(saved->ok) << saved->body;
  EXPECT_EQ(testing::read_text(scratch_ / "home" / "Downloads" / "saved.txt"), "saved");
  for (int i = 0; i < editors; ++i) EXPECT_FALSE(answers_.has("open " + std::to_string(i)));

  const std::string lines(editors, '\n');
  ASSERT_EQ(write(release, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  for (int i = 0; i < editors; ++i) {
    auto opened = answers_.wait_for("open " + std::to_string(i));
    ASSERT_TRUE(opened.has_value()) << i;
    EXPECT_TRUE(opened->ok) << opened->body;
    EXPECT_EQ(nlohmann::json::parse(opened->body)["changed"], false);
  }
  close(release);
}

TEST_F(TaskCommands, QuittingAnswersQueuedCallsBeforeTheAppGoes) {
  // Every worker busy until the gate opens: the calls below stay queued.
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  for (std::size_t i = 0; i < Runtime::kWorkers; ++i) {
    ASSERT_TRUE(runtime_.spawn([&] {
      std::unique_lock lock(mutex);
      opened.wait(lock, [&] { return open; });
    }));
  }
  const int queued = 20;
  for (int i = 0; i < queued; ++i)
    call("stat " + std::to_string(i), "stat_document", nlohmann::json{{"path", "/nowhere"}});

  std::thread quitting([this] { runtime_.shut_down(); });
  for (int i = 0; i < queued; ++i) {
    auto answer = answers_.wait_for("stat " + std::to_string(i));
    ASSERT_TRUE(answer.has_value()) << i;
    EXPECT_FALSE(answer->ok);
  }
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  opened.notify_all();
  quitting.join();

  call("late", "read_document", nlohmann::json{{"path", "/nowhere"}});
  auto late = answers_.wait_for("late");
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->body, "the application is quitting");
  app_.reset();
  for (int i = 0; i < queued; ++i)
    EXPECT_EQ(answers_.times_answered("stat " + std::to_string(i)), 1);
}

}  // namespace
}  // namespace tessalock
