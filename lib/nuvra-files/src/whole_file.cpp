#include "nuvra/files/whole_file.hpp"

#include "platform/file_system.hpp"

namespace nuvra::files {

std::expected<void, Error> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  return platform::write_whole(path, bytes, 0644);
}

std::expected<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                                          Beyond beyond) {
  auto file = platform::open_for_reading(path);
  if (!file) {
    if (file.error() == platform::kIsADirectory) return std::unexpected(ReadFailure{ReadFailure::directory, file.error()});
    if (file.error() == platform::kNotARegularFile) {
      return std::unexpected(ReadFailure{ReadFailure::not_regular, file.error()});
    }
    return std::unexpected(ReadFailure{ReadFailure::system, file.error()});
  }
  const auto size = file->size();
  if (!size) return std::unexpected(ReadFailure{ReadFailure::system, size.error()});
  if (*size > limit && beyond == Beyond::refuse) return std::unexpected(ReadFailure{ReadFailure::too_large, {}});
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit)), '\0');
  const auto read = file->read(bytes);
  if (!read) return std::unexpected(ReadFailure{ReadFailure::system, read.error()});
  bytes.resize(*read);  // a file that shrank meanwhile
  return bytes;
}

}  // namespace nuvra::files
