// Moving a file the program cannot use out of the way, keeping whatever it holds.
#pragma once

#include <filesystem>
#include <optional>

namespace nuvra::files {

// Renames `file` to "<file>.damaged-<seconds>" (with "-N" when that is taken); none when it
// could not be moved. It is never deleted.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file);

}  // namespace nuvra::files
