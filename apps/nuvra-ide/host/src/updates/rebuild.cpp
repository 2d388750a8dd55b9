#include "updates/rebuild.hpp"

#include <zlib.h>

#include <algorithm>

#include "nuvra/bsdiff/patch.hpp"
#include "updates/digest.hpp"
#include "updates/http.hpp"

namespace nuvra::host::updates {
namespace {

constexpr std::size_t kGzipInputBuffer = 32'768;

}  // namespace

std::expected<Bytes, std::string> download_artifact(const UpdaterConfig& config,
                                                    const Artifact& artifact, bool delta,
                                                    const ProgressSink& progress) {
  if (!is_valid_artifact_path(artifact.path)) return std::unexpected(kInvalidUpdatePath);
  Bytes body;
  const HttpReader reader{
      .on_headers = [&](std::optional<std::uint64_t> stated) -> std::expected<void, std::string> {
        if (stated && *stated != artifact.bytes) return std::unexpected(kSizeMismatch);
        body.reserve(artifact.bytes);
        progress({0, artifact.bytes, delta});
        return {};
      },
      .on_piece = [&](std::span<const std::uint8_t> piece) -> std::expected<bool, std::string> {
        if (body.size() + piece.size() > artifact.bytes) return std::unexpected(kExceedsSignedSize);
        body.insert(body.end(), piece.begin(), piece.end());
        progress({body.size(), artifact.bytes, delta});
        return true;
      },
  };
  if (auto fetched = http_get(config, artifact.path, config.timeouts.download, reader); !fetched) {
    return std::unexpected(fetched.error());
  }
  if (body.size() != artifact.bytes || sha256_hex(body) != artifact.sha256)
    return std::unexpected(kChecksumMismatch);
  return body;
}

std::expected<Bytes, std::string> rebuild_from_delta(std::span<const std::uint8_t> old_program,
                                                     std::span<const std::uint8_t> patch,
                                                     const Manifest& manifest,
                                                     const UpdaterConfig& config) {
  const auto header = nuvra::bsdiff::read_header(patch);
  if (!header) return std::unexpected(header.error());
  if (header->new_size != manifest.binary_bytes) return std::unexpected(kPatchTargetMismatch);
  auto program = nuvra::bsdiff::apply_patch(old_program, patch, manifest.binary_bytes);
  if (!program) return std::unexpected(program.error());
  if (auto checked = check_rebuilt(*program, manifest, config); !checked)
    return std::unexpected(checked.error());
  return std::move(*program);
}

std::expected<Bytes, std::string> rebuild_from_full(std::span<const std::uint8_t> compressed,
                                                    const Manifest& manifest,
                                                    const UpdaterConfig& config) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return std::unexpected(std::string(zError(Z_MEM_ERROR)));
  // At most one byte more than signed is kept: enough to know the stream is too long.
  const std::uint64_t keep = manifest.binary_bytes + 1;
  Bytes program(static_cast<std::size_t>(keep));
  std::size_t consumed = 0;
  int status = Z_OK;
  stream.next_out = program.data();
  stream.avail_out = static_cast<uInt>(keep);
  while (status != Z_STREAM_END && stream.avail_out > 0) {
    if (stream.avail_in == 0) {
      if (consumed == compressed.size()) break;
      const std::size_t piece = std::min(kGzipInputBuffer, compressed.size() - consumed);
      stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
      stream.avail_in = static_cast<uInt>(piece);
      consumed += piece;
    }
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      const std::string text = stream.msg ? stream.msg : zError(status);
      inflateEnd(&stream);
      return std::unexpected(text);
    }
  }
  const bool ended = status == Z_STREAM_END;
  program.resize(static_cast<std::size_t>(keep - stream.avail_out));
  inflateEnd(&stream);
  if (!ended && program.size() < keep) return std::unexpected("unexpected end of compressed data");
  if (auto checked = check_rebuilt(program, manifest, config); !checked)
    return std::unexpected(checked.error());
  return program;
}

std::expected<void, std::string> check_rebuilt(std::span<const std::uint8_t> program,
                                               const Manifest& manifest,
                                               const UpdaterConfig& config) {
  const std::string_view magic = config.executable_magic;
  const bool starts_right =
      program.size() >= magic.size() &&
      std::equal(magic.begin(), magic.end(), program.begin(),
                 [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  if (program.size() != manifest.binary_bytes || sha256_hex(program) != manifest.binary_sha256 ||
      !starts_right) {
    return std::unexpected(kRebuiltMismatch);
  }
  return {};
}

}  // namespace nuvra::host::updates
