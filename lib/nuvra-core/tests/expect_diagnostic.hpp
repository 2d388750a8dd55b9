// Shared table format for "this source gives this diagnostic" cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "nuvra/core/compiler.hpp"

namespace nuvra::testing {

struct DiagnosticCase {
  std::string name;  // what the case shows
  std::string source;
  std::string code;
  std::string english;
  std::uint64_t line;
  std::uint64_t column;
};

inline void expect_diagnostic(const DiagnosticCase& c) {
  SCOPED_TRACE(c.name);
  const DiagnosticList list = check_source(c.source);
  ASSERT_EQ(list.size(), 1u) << "expected " << c.code << " " << c.english;
  EXPECT_EQ(list[0].code, c.code);
  EXPECT_EQ(list[0].original_message, c.english);
  EXPECT_EQ(list[0].line, c.line);
  EXPECT_EQ(list[0].column, c.column);
}

inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace nuvra::testing
