// The subcommands of `nuvra lesson`, each with the arguments after its name.
#pragma once

#include <atomic>
#include <string_view>
#include <vector>

namespace nuvra::cli {

inline constexpr int kLessonOk = 0;
inline constexpr int kLessonFailed = 1;    // a check, a solution or a task file failed
inline constexpr int kLessonUnusable = 2;  // arguments, a pack, a task or a file cannot be used

using LessonArguments = std::vector<std::string_view>;

// make FOLDER OUT.nuvra-lesson
int make_lesson(const LessonArguments& args, const std::atomic<bool>& cancel);
// check PACK FILE.zh --task NAME
int check_lesson(const LessonArguments& args, const std::atomic<bool>& cancel);
// report [--csv] [--english] FOLDER: exit 1 when a file in the folder cannot be read
int report_class(const LessonArguments& args, const std::atomic<bool>& cancel);

// A one-line reason on standard error, and kLessonUnusable.
int unusable(std::string_view message);

}  // namespace nuvra::cli
