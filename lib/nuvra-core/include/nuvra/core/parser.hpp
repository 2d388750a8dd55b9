// Tokens to syntax tree: recursive descent for statements, precedence climbing for expressions.
#pragma once

#include <expected>
#include <vector>

#include "nuvra/core/diagnostic.hpp"
#include "nuvra/core/lexer.hpp"
#include "nuvra/core/syntax.hpp"

namespace nuvra {

std::expected<Program, DiagnosticList> parse(std::vector<Token> tokens);

}  // namespace nuvra
