// Numbers as text: reading literals and `san` answers, writing display and SVG forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvra {

// A number literal: ASCII digits with at most one decimal point ("7." and "0012" included).
// None when malformed or not finite.
std::optional<double> parse_literal(std::string_view digits);

// A `san` answer: optional sign, mantissa with optional point, optional exponent; white space
// around it is ignored. None when malformed or not finite.
std::optional<double> parse_number_text(std::string_view text);

// Shortest round-trip digits in plain positional notation: 3, -0, 0.1, 1000000000000000000000.
void append_number(std::string& out, double value);
std::string format_number(double value);

// Fixed notation with three decimals, rounded from the exact value (ties to even).
void append_fixed3(std::string& out, double value);

}  // namespace nuvra
