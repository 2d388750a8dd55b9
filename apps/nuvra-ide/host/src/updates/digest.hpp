// SHA-256 digests, written as the manifest writes them: 64 lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuvra::host::updates {

std::string sha256_hex(std::span<const std::uint8_t> bytes);

// Exactly 64 characters from 0-9 and a-f.
bool is_sha256_hex(std::string_view text);

}  // namespace nuvra::host::updates
