// BSDIFF40 binary patches: the delta format of program updates.
//
// A patch is the 8-byte magic "BSDIFF40", three 8-byte sign-and-magnitude little-endian numbers
// (compressed control length, compressed difference length, new size), then three bzip2 streams:
// control entries (add, copy, seek), difference bytes, extra bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace nuvra::bsdiff {

using Bytes = std::vector<std::uint8_t>;

struct PatchHeader {
  std::uint64_t control_bytes;
  std::uint64_t difference_bytes;
  std::uint64_t new_size;
};

// The largest old file the writer can index (its suffix array is 32-bit).
inline constexpr std::uint64_t kMaxOldSize = 2'147'483'647;

// Writes a patch that turns `old_bytes` into `new_bytes`. `threads` 0 picks the machine's cores.
// Fails with "source data is too large to be indexed" for an old file over kMaxOldSize.
std::expected<Bytes, std::string> make_patch(std::span<const std::uint8_t> old_bytes,
                                             std::span<const std::uint8_t> new_bytes,
                                             unsigned threads = 0);

// Reads and checks the 32-byte header.
std::expected<PatchHeader, std::string> read_header(std::span<const std::uint8_t> patch);

// Applies a patch; the result has exactly the header's new size, which may not exceed
// `max_new_size`. Every malformed patch gives an error text.
std::expected<Bytes, std::string> apply_patch(std::span<const std::uint8_t> old_bytes,
                                              std::span<const std::uint8_t> patch,
                                              std::uint64_t max_new_size);

}  // namespace nuvra::bsdiff
