// A save killed at any moment leaves the target either wholly old or wholly new.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::files {
namespace {

using Crash = nuvra::testing::TempFolder;

TEST_F(Crash, KilledSavesNeverTearTheFile) {
  const std::string a = std::string(900'000, 'a') + "\n";
  const std::string b = std::string(1'000'000, 'b') + "\n";
  const auto path = write("program.zh", a);
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      execl(NUVRA_SAVE_LOOP, NUVRA_SAVE_LOOP, path.c_str(), nullptr);
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2'000 + random() % 30'000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop stopped by itself in round " << round;
    const std::string now = read(path);
    ASSERT_TRUE(now == a || now == b) << "torn file after round " << round << ": " << now.size()
                                      << " bytes";
  }
}

}  // namespace
}  // namespace nuvra::files
