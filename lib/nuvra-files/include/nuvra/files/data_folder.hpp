// Where programs keep their own per-user files.
#pragma once

#include <expected>
#include <filesystem>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

// The user's data folder: on Linux the XDG data home ($XDG_DATA_HOME when absolute, else
// $HOME/.local/share), on Windows the roaming application-data folder; or why it cannot be
// resolved.
std::expected<std::filesystem::path, Error> user_data_folder();

}  // namespace nuvra::files
