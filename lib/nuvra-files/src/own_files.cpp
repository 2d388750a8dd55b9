/*
 * Reads a file into memory only when it is a regular file within the limit, and moves aside one
 * that its caller could not use.
 */
#include "own_files.hpp"

#include <system_error>

#include "platform/file_system.hpp"
#include "set_aside.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;

std::optional<std::string> read_own_file(const fs::path& file, std::uint64_t limit) {
  if (!platform::is_regular_file_itself(file)) return std::nullopt;
  auto opened = platform::open_for_reading(file);
  if (!opened) return std::nullopt;
  // The extra byte tells a file of exactly `limit` bytes from a longer one.
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  const auto read = opened->read(text);
  if (!read || *read > limit) return std::nullopt;
  text.resize(*read);
  return text;
}

Unusable move_unusable(const fs::path& file) {
  Unusable unusable{set_aside(file), std::nullopt};
  std::error_code error;
  if (!unusable.set_aside && fs::exists(fs::symlink_status(file, error)))
    unusable.unreadable = file;
  return unusable;
}

}  // namespace nuvra::files
