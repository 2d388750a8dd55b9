// What the program's own files in the data folder share: reading one whole under a limit, and
// what became of one that could not be used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nuvra::files {

// The bytes of a regular file itself (no link, folder or device) of at most `limit` bytes;
// none for anything else.
std::optional<std::string> read_own_file(const std::filesystem::path& file, std::uint64_t limit);

// What became of a file that could not be used.
struct Unusable {
  std::optional<std::filesystem::path> set_aside;   // where it was moved, kept as it was
  std::optional<std::filesystem::path> unreadable;  // it could not be moved either
};

// Sets the file aside (see set_aside.hpp), or names it when it cannot be moved.
Unusable move_unusable(const std::filesystem::path& file);

}  // namespace nuvra::files
