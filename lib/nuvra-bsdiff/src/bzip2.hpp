// bzip2 streams: whole-buffer compression and incremental, bounded decompression.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace nuvra::bsdiff {

// One bzip2 stream of `data` at the given level (1 to 9).
std::vector<std::uint8_t> bzip2_compress(std::span<const std::uint8_t> data, int level);

// Reads one bzip2 stream that must fill its whole input: what follows its end is an error.
class Bzip2Reader {
 public:
  explicit Bzip2Reader(std::span<const std::uint8_t> compressed);
  ~Bzip2Reader();
  Bzip2Reader(const Bzip2Reader&) = delete;
  Bzip2Reader& operator=(const Bzip2Reader&) = delete;

  // Fills `out` entirely, or fails (corrupt data, or the stream ended early).
  std::expected<void, std::string> read(std::span<std::uint8_t> out);
  // Succeeds when the stream has no more data and ends exactly at the end of its input.
  std::expected<void, std::string> finish();

 private:
  bz_stream stream_{};
  bool open_ = false;
  bool ended_ = false;
  std::size_t input_size_;
};

}  // namespace nuvra::bsdiff
