#include "set_aside.hpp"

#include <chrono>
#include <string>
#include <system_error>

namespace nuvra::files {

namespace fs = std::filesystem;

std::optional<fs::path> set_aside(const fs::path& file) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(seconds) + (attempt ? "-" + std::to_string(attempt) : "");
    std::error_code error;
    if (fs::exists(fs::symlink_status(aside, error))) continue;
    fs::rename(file, aside, error);
    if (!error) return aside;
  }
  return std::nullopt;
}

}  // namespace nuvra::files
