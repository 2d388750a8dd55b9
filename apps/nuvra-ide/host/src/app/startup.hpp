// The set-up step: the state the commands work on, filled before the window opens.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"

namespace nuvra::host {

inline constexpr std::size_t kMaxStartupArguments = 12;

// Loads the recent list from `data_dir`, claims the window's recovery file, removes what writes
// of ended processes left in the folder, notes the first lesson pack and opens the .zh files among
// the first twelve arguments (those after the program's name).
void set_up(AppState& state, const std::filesystem::path& data_dir,
            const std::vector<std::string>& arguments);

// A lesson pack's path: it ends in ".nuvra-lesson", in any ASCII letter case.
bool is_lesson_path(std::string_view path);

// The file where this window keeps its unsaved work.
std::filesystem::path own_recovery_file(AppState& state);

}  // namespace nuvra::host
