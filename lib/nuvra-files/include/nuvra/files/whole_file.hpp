// Writing a file the child chose (a picture of a drawing) whole or not at all.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

// A temporary file beside `path`, flushed, renamed over it, the folder flushed: a crash leaves
// the old file or the new one, never half of it.
std::expected<void, Error> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nuvra::files
