// The core's property tables against ICU, over every code point: a new ICU (a new Unicode
// version) on the build machine fails here until the tables are generated again.
#include <gtest/gtest.h>
#include <unicode/uversion.h>

#include <string>

#include "unicode.hpp"
#include "unicode_properties.hpp"

namespace {

namespace icu = nuvra::unicode::icu;

TEST(UnicodeTables, HaveTheVersionOfIcu) {
  EXPECT_EQ(std::string(nuvra::unicode::unicode_version()), U_UNICODE_VERSION);
}

TEST(UnicodeTables, AgreeWithIcuOnEveryCodePoint) {
  struct Property {
    const char* name;
    bool (*ours)(char32_t);
    bool (*icu)(UChar32);
  };
  const Property properties[] = {
      {"Alphabetic", nuvra::unicode::is_alphabetic, icu::is_alphabetic},
      {"numeric", nuvra::unicode::is_numeric, icu::is_numeric},
      {"White_Space", nuvra::unicode::is_white_space, icu::is_white_space},
      {"escaped in messages", nuvra::unicode::escaped_in_messages, icu::escaped_in_messages},
  };
  for (const Property& p : properties) {
    int differences = 0;
    for (UChar32 c = 0; c <= 0x10FFFF && differences < 5; ++c) {
      if (p.ours(static_cast<char32_t>(c)) != p.icu(c)) {
        ADD_FAILURE() << p.name << " differs at U+" << std::hex << c;
        ++differences;
      }
    }
  }
}

TEST(UnicodeTables, FoldCaseAsIcuOnEveryCodePoint) {
  int differences = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && differences < 5; ++c) {
    if (static_cast<UChar32>(nuvra::unicode::fold_case(static_cast<char32_t>(c))) !=
        icu::fold_case(c)) {
      ADD_FAILURE() << "case folding differs at U+" << std::hex << c;
      ++differences;
    }
  }
  // Turkmen's own letters, and its I, which folds as in English.
  EXPECT_EQ(nuvra::unicode::fold_case(U'Ý'), U'ý');
  EXPECT_EQ(nuvra::unicode::fold_case(U'Ň'), U'ň');
  EXPECT_EQ(nuvra::unicode::fold_case(U'Ž'), U'ž');
  EXPECT_EQ(nuvra::unicode::fold_case(U'I'), U'i');
}

}  // namespace
