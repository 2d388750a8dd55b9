// The language's Unicode properties as ICU states them: the source of the core's tables, and what
// the tables are tested against.
#pragma once

#include <unicode/uchar.h>

namespace nuvra::unicode::icu {

inline bool is_alphabetic(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

inline bool is_numeric(UChar32 c) {
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

inline bool is_white_space(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

inline bool escaped_in_messages(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
  }
}

// Simple default case folding: the same for Turkmen, whose alphabet has no dotless i.
inline UChar32 fold_case(UChar32 c) {
  return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

}  // namespace nuvra::unicode::icu
