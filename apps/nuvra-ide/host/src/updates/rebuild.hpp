// Downloading an artifact and rebuilding the new program from it, each step checked against the
// signed manifest.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "updates/manifest.hpp"

namespace nuvra::host::updates {

inline constexpr const char* kInvalidUpdatePath = "Invalid update path";
inline constexpr const char* kSizeMismatch = "Update size mismatch";
inline constexpr const char* kExceedsSignedSize = "Update exceeds its signed size";
inline constexpr const char* kChecksumMismatch = "Update checksum mismatch";
inline constexpr const char* kPatchTargetMismatch = "Patch target size mismatch";
inline constexpr const char* kRebuiltMismatch = "Reconstructed application checksum mismatch";

struct UpdateProgress {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  bool delta = false;
};
using ProgressSink = std::function<void(const UpdateProgress&)>;

// The artifact's bytes: exactly its signed size and digest.
std::expected<Bytes, std::string> download_artifact(const UpdaterConfig& config,
                                                    const Artifact& artifact, bool delta,
                                                    const ProgressSink& progress);

std::expected<Bytes, std::string> rebuild_from_delta(std::span<const std::uint8_t> old_program,
                                                     std::span<const std::uint8_t> patch,
                                                     const Manifest& manifest,
                                                     const UpdaterConfig& config);

std::expected<Bytes, std::string> rebuild_from_full(std::span<const std::uint8_t> compressed,
                                                    const Manifest& manifest,
                                                    const UpdaterConfig& config);

// Size, digest, then the executable's magic, in that order.
std::expected<void, std::string> check_rebuilt(std::span<const std::uint8_t> program,
                                               const Manifest& manifest,
                                               const UpdaterConfig& config);

}  // namespace nuvra::host::updates
