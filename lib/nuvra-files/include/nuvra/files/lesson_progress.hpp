// How far a child got in each lesson: the tasks done and the last program of each, one file per
// lesson in the data folder ("lessons/<id>.json"), written whole, for the user alone.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

inline constexpr const char* kLessonProgressFolder = "lessons";
inline constexpr std::uint64_t kMaxLessonProgressBytes = std::uint64_t{16} * 1'048'576;
inline constexpr int kLessonProgressFormat = 1;
inline constexpr std::size_t kMaxLessonIdLength = 64;

namespace texts {
inline constexpr const char* kBadLessonId = "Sapagyň belgisi nädogry.";
inline constexpr const char* kProgressTooLarge = "Sapagyň ýagdaý faýly 16 MiB çäginden uly.";
}  // namespace texts

struct TaskProgress {
  std::string task_id;
  bool done = false;
  std::optional<std::string> program;  // the child's last program for the task

  friend bool operator==(const TaskProgress&, const TaskProgress&) = default;
};

struct LessonProgress {
  std::vector<TaskProgress> tasks;  // only the tasks begun, in the order the page gave them
  // A file that could not be used: moved here (never deleted), the child starts afresh.
  std::optional<std::filesystem::path> set_aside;
  // A file that could not be used nor moved: it stays where it is.
  std::optional<std::filesystem::path> unreadable;
};

// A lesson's id names its file: lower-case hex digits only, at most 64, so that no id reaches
// outside the folder.
bool is_lesson_id(std::string_view id);

std::filesystem::path lesson_progress_file(const std::filesystem::path& data_dir,
                                           std::string_view lesson_id);

// A missing file is a lesson not begun; one that is damaged, too large, of a newer format or not
// a regular file is set aside.
std::expected<LessonProgress, Error> load_lesson_progress(const std::filesystem::path& data_dir,
                                                          std::string_view lesson_id);

// Replaces the lesson's file with `tasks` in one step.
std::expected<void, Error> save_lesson_progress(const std::filesystem::path& data_dir,
                                                std::string_view lesson_id,
                                                const std::vector<TaskProgress>& tasks);

}  // namespace nuvra::files
