// Standard Base64 (the alphabet with + and /), strictly: closing "=" signs are required and
// appear only at the end.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::host::updates {

inline constexpr const char* kInvalidBase64 = "Invalid Base64 encoding";

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace nuvra::host::updates
