// A lesson's progress: written whole and private, one file per lesson, and a file that cannot be
// used set aside (never deleted) so that the child starts the lesson afresh.
#include "nuvra/files/lesson_progress.hpp"

#include <sys/stat.h>

#include <functional>

#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;
using LessonProgressFile = nuvra::testing::TempFolder;

constexpr const char* kLesson = "0123456789abcdef";

TEST_F(LessonProgressFile, KeepsEachLessonForTheUserAlone) {
  const fs::path data = root_ / "data";
  EXPECT_TRUE(load_lesson_progress(data, kLesson)->tasks.empty());  // not begun

  const std::vector<TaskProgress> tasks = {
      {"salam", true, "ýaz \"salam\"\n"},
      {"öý", false, std::nullopt},
      {"san", false, std::string(1'048'576, 'a')},
  };
  ASSERT_TRUE(save_lesson_progress(data, kLesson, tasks));
  ASSERT_TRUE(save_lesson_progress(data, "ff", {tasks[1]}));
  const auto loaded = load_lesson_progress(data, kLesson);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->tasks, tasks);
  EXPECT_FALSE(loaded->set_aside);
  EXPECT_EQ(load_lesson_progress(data, "ff")->tasks, std::vector<TaskProgress>{tasks[1]});

  ASSERT_TRUE(save_lesson_progress(data, kLesson, {tasks[0]}));  // replaced, not added to
  EXPECT_EQ(load_lesson_progress(data, kLesson)->tasks, std::vector<TaskProgress>{tasks[0]});
  const std::vector<TaskProgress> huge = {{"a", false, std::string(17 * 1'048'576, 'a')}};
  EXPECT_EQ(save_lesson_progress(data, kLesson, huge).error(),
            "Sapagyň ýagdaý faýly 16 MiB çäginden uly.");
  EXPECT_EQ(load_lesson_progress(data, kLesson)->tasks, std::vector<TaskProgress>{tasks[0]});

  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data / kLessonProgressFolder))
    ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left behind
#ifndef _WIN32             // on Windows the user's data folder is private already
  struct stat info {};
  ASSERT_EQ(::stat(lesson_progress_file(data, kLesson).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((data / kLessonProgressFolder).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
}

TEST_F(LessonProgressFile, AnIdThatCouldNameAnotherFileIsRefused) {
  for (const std::string& id :
       std::vector<std::string>{"", "../recent", "ABC", "a/b", "a.json", std::string(65, 'a')}) {
    EXPECT_EQ(load_lesson_progress(root_, id).error(), "Sapagyň belgisi nädogry.") << id;
    EXPECT_EQ(save_lesson_progress(root_, id, {}).error(), "Sapagyň belgisi nädogry.") << id;
  }
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(LessonProgressFile, AFileThatCannotBeUsedIsSetAsideAndTheLessonStartsAfresh) {
  const fs::path relative = lesson_progress_file({}, kLesson);  // within a data folder
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"torn JSON",
       [&](const fs::path& data) {
         write(data / relative, R"({"format":1,"tasks":[{"id":"a","do)");
       }},
      {"a newer format",
       [&](const fs::path& data) { write(data / relative, R"({"format":2,"tasks":[]})"); }},
      {"no list of tasks",
       [&](const fs::path& data) { write(data / relative, R"({"format":1,"tasks":{}})"); }},
      {"a task without its state",
       [&](const fs::path& data) {
         write(data / relative, R"({"format":1,"tasks":[{"id":"a","program":null}]})");
       }},
      {"a program that is not text",
       [&](const fs::path& data) {
         write(data / relative, R"({"format":1,"tasks":[{"id":"a","done":true,"program":3}]})");
       }},
      {"over 16 MiB",
       [&](const fs::path& data) {
         write(data / relative, R"({"format":1,"tasks":[]})" + std::string(16 * 1'048'576, ' '));
       }},
      {"a folder",
       [&](const fs::path& data) { fs::create_directories(root_ / data / relative / "inside"); }},
  };
  int number = 0;
  for (const auto& [name, make] : cases) {
    const fs::path data = std::to_string(++number);  // each case in a data folder of its own
    make(data);
    const fs::path file = lesson_progress_file(root_ / data, kLesson);
    const auto loaded = load_lesson_progress(root_ / data, kLesson);
    ASSERT_TRUE(loaded) << name;
    EXPECT_TRUE(loaded->tasks.empty()) << name;
    ASSERT_TRUE(loaded->set_aside) << name;
    EXPECT_TRUE(fs::exists(*loaded->set_aside)) << name;
    EXPECT_TRUE(
        loaded->set_aside->filename().string().starts_with(std::string(kLesson) + ".json.damaged-"))
        << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << name;
    // The child's next check writes a fresh file in its place.
    ASSERT_TRUE(save_lesson_progress(root_ / data, kLesson, {{"a", true, std::nullopt}})) << name;
    EXPECT_EQ(load_lesson_progress(root_ / data, kLesson)->tasks.size(), 1u) << name;
  }
}

}  // namespace
}  // namespace nuvra::files
