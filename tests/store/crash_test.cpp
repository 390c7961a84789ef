// A process killed while it rewrites the state file leaves either an older
// complete file or a newer complete one, never a mix.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "crash_objects.h"

namespace tessalock::store {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

TEST(StoreCrash, EverySurvivingFileIsOneCompleteWrite) {
  std::string pattern = (fs::temp_directory_path() / "tessalock-crash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path state = fs::path(pattern) / "data" / "state.json";

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause_ms(2, 40);
  std::int64_t last_step = -1;
  int survivors = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t writer = 0;
    const char* argv[] = {STORE_CRASH_WRITER, state.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&writer, STORE_CRASH_WRITER, nullptr, nullptr,
                          const_cast<char* const*>(argv), environ),
              0);
    // However slow the machine, the writer has finished a first write before
    // the kill lands somewhere among the later ones.
    for (int wait = 0; wait < 500 && !fs::exists(state); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;

    if (!fs::exists(state)) continue;
    std::ifstream in(state, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    json survivor = json::parse(bytes.str(), nullptr, false);
    ASSERT_TRUE(survivor.is_object()) << bytes.str().substr(0, 200);
    auto step = survivor["step"].get<std::int64_t>();
    ASSERT_EQ(survivor, json(crash_object(step)));
    ASSERT_EQ(bytes.str(), json(crash_object(step)).dump());
    last_step = step;
    ++survivors;
  }
  EXPECT_GT(survivors, 0);
  EXPECT_GE(last_step, 0);
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace tessalock::store
