// The staged installation plan ("plan.json"): the verified envelope, the program to replace and
// the digest it had when the update was downloaded.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "updates/manifest.hpp"

namespace nuvra::host::updates {

inline constexpr const char* kInvalidUpdateTarget = "Invalid update target";

struct Plan {
  Bytes envelope;
  std::filesystem::path target;
  std::string old_sha256;
};

struct LoadedPlan {
  Plan plan;
  Manifest manifest;
};

// One compact JSON object, the envelope as one number per byte; a path that is not UTF-8 fails
// with the JSON writer's text.
std::expected<std::string, std::string> plan_json(const Plan& plan);

// Reads, parses and verifies a plan again, trusting nothing the file says.
std::expected<LoadedPlan, std::string> load_plan(const std::filesystem::path& path,
                                                 const UpdaterConfig& config);

}  // namespace nuvra::host::updates
