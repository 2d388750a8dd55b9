// The text files a teacher writes for a lesson: one `.task` per task and `lesson.txt`.
//
//   Bäşe çenli sana                 the task's title
//                                   a blank line
//   1-den 5-e çenli sanlary ýaz.    the child's text, up to a line of three dashes
//   ---
//   barla: çykyş, çyzgy             what is compared (çykyş, çykyş-takmyn, çyzgy, şekil, ýalňyşlyk)
//   giriz: Aýna | 9                 one check's answers; each such line is another check
//   gizlin                          the child sees only whether the checks passed
//   başlangyç: NAME.start.zh        the starting code, from that file
//   maslahat: Gaýtala ulan.         a hint; repeatable
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/core/lesson.hpp"

namespace nuvra::cli {

struct TaskFile {
  std::string title;
  std::string text;
  std::vector<Comparison> compare;               // çykyş when the file names none
  std::vector<std::vector<std::string>> checks;  // answers; one check without any by default
  bool hidden = false;
  std::optional<std::string> starting_file;  // as written, relative to the folder
  std::vector<std::string> hints;
};

struct TextFileError {
  std::size_t line;  // 1-based; 0 for the file as a whole
  std::string message;
};

std::expected<TaskFile, TextFileError> parse_task_file(std::string_view text);

// `lesson.txt`: the title on the first line, the description after it.
struct LessonFile {
  std::string title;
  std::string description;
};

std::expected<LessonFile, TextFileError> parse_lesson_file(std::string_view text);

}  // namespace nuvra::cli
