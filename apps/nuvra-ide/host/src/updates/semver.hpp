// Semantic versions (2.0.0): major.minor.patch, an optional pre-release after "-" and optional
// build metadata after "+", ordered by precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::host::updates {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;
};

// Fails with "Invalid version `TEXT`".
std::expected<Version, std::string> parse_version(std::string_view text);

// Precedence, with build metadata breaking the remaining ties: absent below present, then
// identifier by identifier as pre-releases are compared.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace nuvra::host::updates
