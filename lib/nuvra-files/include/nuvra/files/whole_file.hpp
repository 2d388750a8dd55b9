// Whole files outside the document store's rules: a picture of a drawing the child saves, and the
// files the command-line tools read and write, on any system.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

// A temporary file beside `path`, flushed, renamed over it, the folder flushed: a crash leaves
// the old file or the new one, never half of it.
std::expected<void, Error> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

struct ReadFailure {
  enum Kind { system, directory, not_regular, too_large } kind;
  Error description;  // the system's, for `system`
};

// What to do with a file longer than the limit.
enum class Beyond { refuse, cut };

// Reads a regular file whole, or with Beyond::cut its first `limit` bytes. Anything else (a
// folder, a FIFO, a device) is refused at once: reading never waits or runs on without end.
std::expected<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                                          Beyond beyond);

}  // namespace nuvra::files
