#include "own_files.hpp"

#include <chrono>
#include <system_error>

#include "platform/file_system.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;

std::optional<std::string> read_own_file(const fs::path& file, std::uint64_t limit) {
  if (!platform::is_regular_file_itself(file)) return std::nullopt;
  auto opened = platform::open_for_reading(file);
  if (!opened) return std::nullopt;
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  const auto read = opened->read(text);
  if (!read || *read > limit) return std::nullopt;
  text.resize(*read);
  return text;
}

Unusable set_aside(const fs::path& file) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(seconds) + (attempt ? "-" + std::to_string(attempt) : "");
    std::error_code error;
    if (fs::exists(fs::symlink_status(aside, error))) continue;
    fs::rename(file, aside, error);
    if (!error) return {aside, std::nullopt};
  }
  std::error_code error;
  if (fs::exists(fs::symlink_status(file, error))) return {std::nullopt, file};
  return {};
}

}  // namespace nuvra::files
