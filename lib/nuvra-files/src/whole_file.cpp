#include "nuvra/files/whole_file.hpp"

#include "platform/file_system.hpp"

namespace nuvra::files {

std::expected<void, Error> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  return platform::write_whole(path, bytes, 0644);
}

}  // namespace nuvra::files
