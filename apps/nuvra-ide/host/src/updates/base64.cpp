/*
 * Turns Base64 text into bytes, six bits per character through a small bit buffer, and answers one
 * fixed error for a wrong length, a foreign character or non-zero spare bits. Empty text gives an
 * empty result.
 */
#include "updates/base64.hpp"

namespace nuvra::host::updates {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  const auto invalid = std::unexpected(std::string(kInvalidBase64));
  if (text.size() % 4 != 0) return invalid;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;

  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int value = sextet(text[i]);
    if (value < 0) return invalid;
    // For "TQ==", T is 19 and Q is 16: the buffer holds 12 bits worth 1232, the top eight give 77
    // ("M") and the four left are zero.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  // Left-over bits must be zero, so that every byte string has exactly one spelling.
  if (bits != 0) return invalid;
  return bytes;
}

}  // namespace nuvra::host::updates
