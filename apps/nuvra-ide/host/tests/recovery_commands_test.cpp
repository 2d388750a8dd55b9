// The page's unsaved work kept in the data folder for a restart, one file per window.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.hpp"
#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using Recovery = testing::HostTest;
namespace fs = std::filesystem;

// Unsaved tabs kept for a restart: a document comes back as itself while its file is as it was,
// and as a new tab named after it once the file changed, never over the newer file.
TEST_F(Recovery, UnsavedWorkIsKeptAndRestored) {
  const fs::path a = write("a.zh", "ýaz 1\n");
  dialogs_.answers = {a};
  ASSERT_TRUE(call("open_file"));
  const Json tabs =
      Json::array({Json{{"name", "a.zh"}, {"fileId", "file-1"}, {"text", "ýaz 2\n"}},
                   Json{{"name", "taze.zh"}, {"fileId", nullptr}, {"text", "goý b = 3\n"}}});
  EXPECT_EQ(call("save_recovery", {{"tabs", tabs}}).value(), Json(nullptr));
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "data/recovery.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const Json restored = call("restore_recovery").value();
  EXPECT_EQ(
      restored.dump(),
      R"({"tabs":[{"name":"a.zh","text":"ýaz 2\n","document":{"id":"file-1","path":")" +
          a.string() +
          R"(","name":"a.zh","content":"ýaz 1\n"},"changed":false},)"
          R"({"name":"taze.zh","text":"goý b = 3\n","document":null,"changed":false}],"setAside":null,"unreadable":null})");

  write("a.zh", "ýaz \"başga programmadan\"\n");
  const Json changed = call("restore_recovery").value();
  EXPECT_EQ(changed["tabs"][0]["document"], Json(nullptr));
  EXPECT_EQ(changed["tabs"][0]["changed"], true);
  EXPECT_EQ(read(a), "ýaz \"başga programmadan\"\n");

  EXPECT_EQ(call("save_recovery", {{"tabs", Json::array()}}).value(), Json(nullptr));
  EXPECT_FALSE(fs::exists(root_ / "data/recovery.json"));
  EXPECT_EQ(call("restore_recovery").value().dump(),
            R"({"tabs":[],"setAside":null,"unreadable":null})");

  write("data/recovery.json", "{ torn");
  const Json aside = call("restore_recovery").value();
  EXPECT_TRUE(aside["setAside"].get<std::string>().starts_with(
      (root_ / "data/recovery.json.damaged-").string()));
  EXPECT_EQ(call("save_recovery", {{"tabs", Json::object()}}).error(),
            "invalid args `tabs` for command `save_recovery`: invalid type: expected a sequence, "
            "got object");
  EXPECT_EQ(call("save_recovery", {{"tabs", Json::array({Json{{"name", "a.zh"}}})}}).error(),
            "invalid args `text` for command `save_recovery`: command save_recovery missing "
            "required key text");
}

// Each window keeps its work in a file of its own, the one the page-lost message names, and the
// start clears what writes of ended processes left in the data folder.
TEST_F(Recovery, StartUpClaimsTheWindowsOwnFileAndClearsLeftovers) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const fs::path leftover = write("data/.recovery.json-" + std::to_string(ended) + "-4.tmp", "x");
  const fs::path running = write("data/.recent.json-" + std::to_string(getppid()) + "-1.tmp", "x");
  set_up(state_, root_ / "data", {});
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(own_recovery_file(state_), root_ / "data" / "recovery.json");

  AppState second;
  set_up(second, root_ / "data", {});
  EXPECT_EQ(own_recovery_file(second), root_ / "data" / "recovery-2.json");
  ASSERT_TRUE(
      call("save_recovery",
           {{"tabs", Json::array({Json{{"name", "a.zh"}, {"fileId", nullptr}, {"text", "a"}}})}}));
  EXPECT_TRUE(fs::exists(root_ / "data" / "recovery.json"));
  EXPECT_FALSE(fs::exists(root_ / "data" / "recovery-2.json"));
}

}  // namespace
}  // namespace nuvra::host
