// The signed update manifest: the envelope around it, its checks, the version rule and the
// choice between a delta and the full program.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "updates/semver.hpp"
#include "updates/updater_config.hpp"

namespace nuvra::host::updates {

inline constexpr const char* kInvalidTrustKey = "Invalid update trust key";
inline constexpr const char* kManifestTooLarge = "Update manifest too large";
inline constexpr const char* kInvalidSignature = "Update signature is invalid";
inline constexpr const char* kUnsupportedManifest = "Unsupported update manifest";

using Bytes = std::vector<std::uint8_t>;

struct Artifact {
  std::string path;  // "/updates/NAME" below the origin
  std::uint64_t bytes = 0;
  std::string sha256;
};

struct Delta {
  Artifact artifact;
  std::string from_version;
  std::string from_sha256;
};

struct Manifest {
  std::uint32_t schema = 0;
  std::string platform;
  std::string version;
  Version parsed_version;
  std::string notes;
  std::uint64_t binary_bytes = 0;
  std::string binary_sha256;
  Artifact full;
  std::vector<Delta> deltas;
};

// Checks the envelope's size, signature and every rule of the manifest inside, in that order.
std::expected<Manifest, std::string> verify_envelope(std::span<const std::uint8_t> envelope,
                                                     const UpdaterConfig& config);

// "/updates/" and then letters, digits, ".", "_" and "-", with no two dots in a row.
bool is_valid_artifact_path(std::string_view path);

// True only when the manifest's version is strictly greater than `current`.
std::expected<bool, std::string> is_newer(const Manifest& manifest, std::string_view current);

// The first delta made from exactly this version and these program bytes that is smaller than
// the full download.
std::optional<Delta> choose_delta(const Manifest& manifest, std::string_view current_version,
                                  std::span<const std::uint8_t> running_program);

}  // namespace nuvra::host::updates
