/*
 * Resolves the folder from the environment alone, without checking that it exists or creating it.
 */
#include <cstdlib>

#include "platform/data_folder.hpp"

namespace nuvra::host::platform {

std::expected<std::filesystem::path, std::string> user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty or relative value falls through to HOME, as an unset one does.
  if (xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::unexpected(std::string("the user's data folder cannot be resolved"));
}

}  // namespace nuvra::host::platform
