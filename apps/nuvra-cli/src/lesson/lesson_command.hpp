// `nuvra lesson SUBCOMMAND ...`: making lesson packs and checking programs against them.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::cli {

// Runs `nuvra lesson` with the arguments after "lesson"; Ctrl+C sets `cancel`. Exit 0 when all
// went well, 1 when a check or the folder's content failed, 2 for what cannot be used.
int lesson_command(const std::vector<std::string_view>& args, const std::atomic<bool>& cancel);

// The usage and help lines of `nuvra lesson`, for the runner's own.
extern const std::string_view kLessonUsage;
std::string lesson_help();

}  // namespace nuvra::cli
