// One reported error of a program: its code, the three texts and where it happened.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra {

// 1-based line and column; the column counts UTF-16 code units.
struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// Diagnostics have exactly one severity; it is serialised as "error".
enum class Severity { Error };

struct Diagnostic {
  std::string code;
  std::string message;           // Turkmen
  std::string original_message;  // English
  std::string suggestion;        // Turkmen hint
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  Severity severity = Severity::Error;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// What a failing stage returns: a list that holds exactly one entry.
using DiagnosticList = std::vector<Diagnostic>;

// Every distinct set of texts in the table. Codes with several text sets (E100, E208, E212, E230,
// E303) have one entry per set.
enum class Problem {
  // E0xx: characters of the source
  SourceTooLarge,
  ExpectedNotEqual,
  InvalidEscape,
  UnterminatedText,
  InvalidNumber,
  UnexpectedCharacter,  // formatted: the character
  // E100 variants
  NestingTooDeep,
  ExpressionNodeLimit,
  ExpressionNestingLimit,
  ExpressionOperatorLimit,
  IndexNestingLimit,
  ExpectedRightBracket,
  ExpectedRightParen,
  ExpectedClosingDelimiter,
  ExpectedEndOfLine,
  ExpectedGutardy,
  ExpectedVariableName,
  ReservedVariableName,
  InvalidIndexedAssignment,
  ExpectedAssign,
  ExpectedFunctionName,
  ReservedFunctionName,
  ExpectedParameterListOpen,
  ExpectedParameterName,
  InvalidParameter,
  ExpectedParameterListClose,
  // E101 to E103
  ExpectedStatement,
  UnknownStatement,  // formatted: the word
  ExpectedExpression,
  // E2xx: meaning
  UndefinedVariable,  // formatted: the name
  ExpectedNumber,
  DivisionByZero,
  NonFiniteResult,
  IncompatibleOperands,
  InvalidRepeatCount,
  ExpectedColorText,
  UnknownColor,
  CoordinateLimit,
  DrawingArgumentTooLarge,
  InputUnavailable,
  EndOfInput,
  InputTooLong,
  PromptTooLong,
  InvalidNumericConversion,
  InvalidBuiltinArgument,
  ExpectedArray,
  InvalidIndex,
  ArrayLimit,
  FunctionNotAtTopLevel,
  DuplicateFunction,
  ReturnOutsideFunction,
  UndefinedFunction,   // formatted: the name
  WrongArgumentCount,  // formatted: name, expected count, given count
  // E3xx: limits and stops
  Cancelled,
  Timeout,
  OutputLimit,
  TextTooLong,
  FormattedValueTooLong,
  SegmentLimit,
  InstructionLimit,
  MemoryLimit,
  CallDepthLimit,
  // E900
  InternalError,
};

// The fixed texts of one table row.
struct ProblemTexts {
  std::string_view code;
  std::string_view message;
  std::string_view original_message;
  std::string_view suggestion;
};

const ProblemTexts& texts_of(Problem problem);

// Builds a diagnostic; "{}" placeholders in the two messages are filled with `arguments` in order.
Diagnostic make_diagnostic(Problem problem, Position at,
                           std::initializer_list<std::string_view> arguments = {});

// E006 for an unexpected character: verbatim in Turkmen, quoted and escaped in English.
Diagnostic unexpected_character(char32_t character, Position at);

// The one-entry list a failing stage returns, ready to return from a std::expected function.
inline std::unexpected<DiagnosticList> fail(Diagnostic diagnostic) {
  return std::unexpected(DiagnosticList{std::move(diagnostic)});
}

}  // namespace nuvra
