#include "unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "nuvra/core/text.hpp"

namespace nuvra {

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode(text, pos);
    // A decoded U+FFFD of length 1 can only come from a malformed sequence.
    if (d.code_point == 0xFFFD && d.length == 1) return false;
    pos += d.length;
  }
  return true;
}

}  // namespace nuvra

namespace nuvra::unicode {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

struct Folding {
  char32_t from;
  char32_t to;
};

#include "unicode_tables.inc"

// A property as its table of ranges, with the first 2048 code points (Latin, Turkmen's letters,
// Cyrillic, ...) also held as bits so that the text children write is looked up in one step.
class Property {
 public:
  template <std::size_t N>
  consteval explicit Property(const Range (&ranges)[N]) : ranges_(ranges) {
    for (const Range& r : ranges) {
      for (char32_t c = r.first; c <= r.last && c < kBitmapEnd; ++c)
        bits_[c / 64] |= std::uint64_t{1} << (c % 64);
    }
  }

  bool contains(char32_t c) const {
    if (c < kBitmapEnd) return (bits_[c / 64] >> (c % 64)) & 1;
    const auto after = std::ranges::upper_bound(ranges_, c, {}, &Range::first);
    return after != ranges_.begin() && c <= std::prev(after)->last;
  }

 private:
  static constexpr char32_t kBitmapEnd = 0x800;
  std::span<const Range> ranges_;
  std::array<std::uint64_t, kBitmapEnd / 64> bits_{};
};

constexpr Property alphabetic(kAlphabetic);
constexpr Property numeric(kNumeric);
constexpr Property white_space(kWhiteSpace);
constexpr Property escaped(kEscapedInMessages);

// The folded forms of the first 2048 code points, looked up in one step like the properties.
constexpr auto kFoldedLow = [] {
  std::array<char32_t, 0x800> folded{};
  for (char32_t c = 0; c < folded.size(); ++c) folded[c] = c;
  for (const Folding& f : kCaseFolding) {
    if (f.from < folded.size()) folded[f.from] = f.to;
  }
  return folded;
}();

}  // namespace

const char* unicode_version() {
  return kUnicodeVersion;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

bool is_alphabetic(char32_t c) {
  return alphabetic.contains(c);
}

bool is_numeric(char32_t c) {
  return numeric.contains(c);
}

bool is_white_space(char32_t c) {
  return white_space.contains(c);
}

bool escaped_in_messages(char32_t c) {
  return escaped.contains(c);
}

char32_t fold_case(char32_t c) {
  if (c < kFoldedLow.size()) return kFoldedLow[c];
  const auto found = std::ranges::lower_bound(kCaseFolding, c, {}, &Folding::from);
  return found != std::end(kCaseFolding) && found->from == c ? found->to : c;
}

}  // namespace nuvra::unicode
