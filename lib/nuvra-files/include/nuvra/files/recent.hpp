// The list of recently opened files, kept across starts in "recent.json" in the data folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

inline constexpr std::size_t kMaxRecent = 12;
inline constexpr std::size_t kMaxRecentFileBytes = 1'048'576;  // a larger file is malformed
inline constexpr const char* kRecentFileName = "recent.json";

// The saved list: a JSON array of strings and nothing else, .zh paths only, at most 12. A file
// that is missing or malformed gives an empty list.
std::vector<std::string> load_recent(const std::filesystem::path& data_dir);

// Moves `path` to the front of `recent` (at most 12, no duplicates) and writes the file. The
// list keeps the change even when writing fails.
std::expected<void, Error> remember_recent(std::vector<std::string>& recent,
                                           const std::filesystem::path& data_dir,
                                           const std::string& path);

}  // namespace nuvra::files
