// Where the program keeps its own files: the per-user data folder of the system.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace nuvra::host::platform {

// The XDG data home ($XDG_DATA_HOME when absolute, else $HOME/.local/share), or why it cannot be
// resolved.
std::expected<std::filesystem::path, std::string> user_data_folder();

}  // namespace nuvra::host::platform
