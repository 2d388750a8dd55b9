// UTF-8 decoding and the Unicode properties the language needs (tables generated from ICU's data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvra::unicode {

struct Decoded {
  char32_t code_point;
  std::uint8_t length;  // bytes taken from the input, at least 1
};

// Decodes the character at `pos` (pos < text.size()). A malformed sequence yields U+FFFD for one
// byte, so no input can stall or overrun the reader.
inline Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  const std::size_t left = text.size() - pos;
  const auto cont = [&](std::size_t i) { return i < left && (byte(pos + i) & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF && cont(1)) {
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(pos + 1) & 0x3F)), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2)) {
    const char32_t cp =
        ((lead & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    const char32_t cp = ((lead & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) |
                        ((byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F);
    if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
  }
  return {0xFFFD, 1};
}

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Number of Unicode scalar values in well-formed UTF-8.
std::size_t count_code_points(std::string_view text);

// The Unicode version of the property tables, as "15.0".
const char* unicode_version();
// Unicode property Alphabetic.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
// Unicode property White_Space.
bool is_white_space(char32_t c);
// Characters that diagnostics spell as \u{hex}: categories Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs and
// grapheme extenders.
bool escaped_in_messages(char32_t c);
// Simple default case folding (one code point for one), which is Turkmen's too: two texts that
// differ only in letter case fold to the same.
char32_t fold_case(char32_t c);

}  // namespace nuvra::unicode
