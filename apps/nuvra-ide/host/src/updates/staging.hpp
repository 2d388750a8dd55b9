// The staging folders of updates: one folder per download inside the data folder's "updates",
// named by when the download started and by which process. Each level is the user's own and
// nobody else's to write, and plans are taken from nowhere else.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "updates/updater_config.hpp"

namespace nuvra::host::updates {

inline constexpr const char* kInvalidStaging = "Invalid staging directory";

// A new, empty staging folder.
std::expected<std::filesystem::path, std::string> make_staging_folder(const UpdaterConfig& config);

// The staging folder of the plan at `plan`, when the plan is one of ours; otherwise why not.
std::expected<std::filesystem::path, std::string> staging_of_plan(const std::filesystem::path& plan,
                                                                  const UpdaterConfig& config);

// Once a new version is confirmed, the staging folders of earlier updates are of no more use.
// A folder whose installer copy is still running is left alone.
void remove_earlier_staging(const std::filesystem::path& staging);

}  // namespace nuvra::host::updates
