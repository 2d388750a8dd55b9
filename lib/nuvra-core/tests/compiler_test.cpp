#include "nuvra/core/compiler.hpp"

#include <gtest/gtest.h>

#include "expect_diagnostic.hpp"

namespace nuvra {
namespace {

using testing::DiagnosticCase;
using testing::expect_diagnostic;
using testing::repeat;

CompiledProgram compile_ok(std::string_view source) {
  auto compiled = compile(source);
  EXPECT_TRUE(compiled.has_value()) << compiled.error()[0].original_message;
  return std::move(*compiled);
}

std::vector<Op> ops_of(const CompiledProgram& p) {
  std::vector<Op> ops;
  for (const Instruction& i : p.code) ops.push_back(i.op);
  return ops;
}

TEST(Compiler, IfWithoutElseKeepsBothJumps) {
  const CompiledProgram p = compile_ok("eger 1\n ýaz 2\ngutardy");
  EXPECT_EQ(ops_of(p), (std::vector<Op>{Op::PushNumber, Op::JumpIfFalse, Op::PushNumber,
                                         Op::PrintValue, Op::Jump, Op::Jump}));
  EXPECT_EQ(p.code[1].operand, 5u);  // past the Jump
  EXPECT_EQ(p.code[4].operand, 5u);  // the very next instruction
  EXPECT_EQ(p.code[5].operand, kEndOfProgram);
}

TEST(Compiler, RepeatAndFunctions) {
  const CompiledProgram p = compile_ok(
      "ýaz f(2)\n"
      "gaýtala 3\n  saga 90\ngutardy\n"
      "funksiýa f(n)\n  gaýtar n * 2\ngutardy\n");
  EXPECT_EQ(ops_of(p),
            (std::vector<Op>{Op::PushNumber, Op::CallFunction, Op::PrintValue,         // ýaz f(2)
                             Op::PushNumber, Op::RepeatStart, Op::PushNumber, Op::Turtle,
                             Op::RepeatEnd,                                            // gaýtala
                             Op::Jump,                                                 // end
                             Op::LoadVar, Op::PushNumber, Op::BinaryOp, Op::ReturnValue,  // body
                             Op::PushNumber, Op::ReturnValue}));
  EXPECT_EQ(p.code[4].operand, 8u);  // RepeatStart skips past RepeatEnd
  EXPECT_EQ(p.code[7].operand, 5u);  // RepeatEnd goes back to the body
  ASSERT_EQ(p.functions.size(), 1u);
  EXPECT_EQ(p.functions[0].entry, 9u);
  EXPECT_EQ(p.functions[0].params, std::vector<std::string>{"n"});
  EXPECT_EQ(p.code[6].operand, static_cast<std::uint64_t>(TurtleCommand::Right));
  // The implicit return sits at the definition; literals take their enclosing node's position.
  EXPECT_EQ(p.code[13].position(), (Position{5, 1}));
  EXPECT_EQ(p.code[10].position(), (Position{6, 12}));
  EXPECT_EQ(p.code[0].position(), (Position{1, 5}));
}

TEST(Compiler, GirizWithoutArgumentsPushesEmptyPrompt) {
  const CompiledProgram p = compile_ok("goý a = giriz()");
  EXPECT_EQ(ops_of(p), (std::vector<Op>{Op::PushText, Op::CallBuiltin, Op::StoreVar, Op::Jump}));
  EXPECT_EQ(p.texts.at(p.code[0].name), "");
  EXPECT_EQ(p.code[1].operand, static_cast<std::uint64_t>(BuiltinFunction::Giriz));
}

TEST(Compiler, OnlyFunctionsLeavesJustTheEndMarker) {
  const CompiledProgram p = compile_ok("funksiýa f()\ngutardy\n");
  EXPECT_EQ(p.code[0].op, Op::Jump);
  EXPECT_EQ(p.code[0].position(), (Position{1, 1}));
  EXPECT_EQ(p.functions[0].entry, 1u);
}

TEST(Compiler, Errors) {
  const DiagnosticCase cases[] = {
      {"duplicate", "funksiýa f()\ngutardy\nfunksiýa f()\ngutardy", "E230",
       "Duplicate function or function limit exceeded", 3, 1},
      {"duplicate before other errors", "gaýtar 1\nfunksiýa f()\ngutardy\nfunksiýa f()\ngutardy",
       "E230", "Duplicate function or function limit exceeded", 4, 1},
      {"nested definition", "eger 1\n funksiýa g()\n gutardy\ngutardy", "E230",
       "Functions must be declared at top level", 2, 2},
      {"definition inside a function", "funksiýa f()\n funksiýa g()\n gutardy\ngutardy", "E230",
       "Functions must be declared at top level", 2, 2},
      {"return at top level", "gaýtar 1", "E231", "Return outside function", 1, 1},
      {"return in a top-level loop", "gaýtala 2\n gaýtar\ngutardy", "E231",
       "Return outside function", 2, 2},
      {"undefined function", "ýaz 1 + g(2)", "E232", "Undefined function: g", 1, 9},
      {"call statement of gutardy", "gutardy()", "E232", "Undefined function: gutardy", 1, 1},
      {"giriz with two", "ýaz giriz(1, 2)", "E233", "giriz expects 1 arguments, got 2", 1, 5},
      {"uzynlyk with none", "ýaz uzynlyk()", "E233", "uzynlyk expects 1 arguments, got 0", 1, 5},
      {"goş with one", "goş([])", "E233", "goş expects 2 arguments, got 1", 1, 1},
      {"user function", "funksiýa f(a)\ngutardy\nf()", "E233", "f expects 1 arguments, got 0", 3, 1},
      {"count before arguments", "ýaz f(g())\nfunksiýa f()\ngutardy", "E233",
       "f expects 0 arguments, got 1", 1, 5},
      {"main before bodies", "funksiýa f()\n gaýtar g()\ngutardy\ngaýtar 1", "E231",
       "Return outside function", 4, 1},
  };
  for (const DiagnosticCase& c : cases) expect_diagnostic(c);
  EXPECT_TRUE(check_source("ýaz x\ngoý y = san(\"1\")").empty());  // E200 only at run time
}

TEST(Compiler, FunctionLimit) {
  std::string source;
  for (int i = 0; i < 256; ++i) source += "funksiýa f" + std::to_string(i) + "()\ngutardy\n";
  EXPECT_TRUE(check_source(source).empty());
  source += "funksiýa g()\ngutardy\n";
  expect_diagnostic({"257th function", source, "E230",
                     "Duplicate function or function limit exceeded", 513, 1});
}

TEST(Compiler, CallAboveDefinitionAndMutualRecursion) {
  const CompiledProgram p =
      compile_ok("ýaz a(1)\nfunksiýa a(n)\n gaýtar b(n)\ngutardy\nfunksiýa b(n)\n gaýtar a(n)\ngutardy");
  EXPECT_EQ(p.functions.size(), 2u);
}

}  // namespace
}  // namespace nuvra
