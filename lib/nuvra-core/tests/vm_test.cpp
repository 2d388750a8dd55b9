#include "nuvra/core/vm.hpp"

#include <gtest/gtest.h>

#include "expect_diagnostic.hpp"
#include "run_helpers.hpp"

namespace nuvra {
namespace {

using testing::repeat;
using testing::run_program;
using testing::ScriptedInput;
using testing::test_limits;

struct RunCase {
  std::string name;
  std::string source;
  std::string output;
  std::string code = {};  // empty: the run succeeds
  std::string english = {};
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

void expect_run(const RunCase& c, RunLimits limits = test_limits()) {
  SCOPED_TRACE(c.name);
  const RunResult r = run_program(c.source, limits);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.success, c.code.empty());
  EXPECT_EQ(r.success, r.diagnostics.empty());
  if (c.code.empty()) {
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics[0].original_message;
    return;
  }
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].code, c.code);
  EXPECT_EQ(r.diagnostics[0].original_message, c.english);
  EXPECT_EQ(r.diagnostics[0].line, c.line);
  EXPECT_EQ(r.diagnostics[0].column, c.column);
}

TEST(Machine, ControlFlowAndScopes) {
  const RunCase cases[] = {
      {"repeat zero skips", "gaýtala 0\n ýaz 1\ngutardy\nýaz 2", "2\n"},
      {"repeat runs n times", "gaýtala 3\n ýaz 1\ngutardy", "1\n1\n1\n"},
      {"if else", "eger 1 < 2\n ýaz \"a\"\nbolmasa\n ýaz \"b\"\ngutardy\neger []\n ýaz 1\ngutardy",
       "a\n"},
      {"call above definition", "ýaz f(3)\nfunksiýa f(n)\n gaýtar n * 2\ngutardy", "6\n"},
      {"bare return gives 0", "funksiýa f()\n gaýtar\ngutardy\nýaz f()", "0\n"},
      {"falls off the end gives 0", "funksiýa f()\n ýaz 5\ngutardy\nýaz f()", "5\n0\n"},
      {"assignment in a function makes a local",
       "goý x = 1\nfunksiýa f()\n goý x = 2\n ýaz x\ngutardy\nf()\nýaz x", "2\n1\n"},
      {"functions read globals", "goý g = 7\nfunksiýa f()\n gaýtar g\ngutardy\nýaz f()", "7\n"},
      {"a local shadows once assigned",
       "goý x = 1\nfunksiýa f()\n gaýtala 2\n  ýaz x\n  goý x = 5\n gutardy\ngutardy\nf()",
       "1\n5\n"},
      {"each call has its own locals, restored when the inner call returns",
       "goý x = 0\nfunksiýa f(n)\n eger n > 0\n  ýaz x\n  goý x = n\n  f(n - 1)\n  ýaz x\n "
       "gutardy\n"
       "gutardy\nf(2)\nýaz x",
       "0\n0\n1\n2\n0\n"},
      {"a name the outer call assigned is not the inner call's",
       "funksiýa f(n)\n eger n > 1\n  goý y = 5\n  f(n - 1)\n  gaýtar y\n gutardy\n ýaz y\n"
       "gutardy\nf(2)",
       "", "E200", "Undefined variable: y", 7, 6},
      {"return leaves loops",
       "funksiýa f()\n gaýtala 5\n  gaýtar 9\n gutardy\ngutardy\n"
       "gaýtala 2\n ýaz f()\ngutardy",
       "9\n9\n"},
      {"indexed assignment in a function is local",
       "goý a = [1, 2]\nfunksiýa f()\n goý a[0] = 9\n ýaz a\ngutardy\nf()\nýaz a",
       "[9, 2]\n[1, 2]\n"},
      {"arrays are never changed in place",
       "goý a = [[1], 2]\ngoý b = a\ngoý a[0][0] = 5\nýaz a\nýaz b", "[[5], 2]\n[[1], 2]\n"},
      {"undefined variable", "ýaz 1\nýaz y + 1", "1\n", "E200", "Undefined variable: y", 2, 5},
      {"undefined in indexed assignment", "goý q[0] = 1", "", "E200", "Undefined variable: q", 1,
       1},
      {"negate a text", "ýaz -\"a\"", "", "E201", "Expected a number", 1, 5},
      {"negative zero", "ýaz -0", "-0\n"},
      {"repeat with a fraction", "gaýtala 2.5\ngutardy", "", "E205",
       "Invalid repeat count (0..1e12)", 1, 1},
      {"repeat with -1", "gaýtala -1\ngutardy", "", "E205", "Invalid repeat count (0..1e12)", 1, 1},
      {"repeat above 1e12", "gaýtala 1000000000001\ngutardy", "", "E205",
       "Invalid repeat count (0..1e12)", 1, 1},
      {"repeat with a text", "gaýtala \"3\"\ngutardy", "", "E201", "Expected a number", 1, 1},
      {"endless recursion", "funksiýa f()\n gaýtar f()\ngutardy\nf()", "", "E307",
       "Call depth limit exceeded (64)", 2, 9},
      {"output stays on failure", "ýaz 1\nýaz 1 / 0", "1\n", "E202", "Division by zero", 2, 7},
  };
  for (const RunCase& c : cases) expect_run(c);
}

TEST(Machine, SixtyFourCallsAreFine) {
  // Depth 64 from the top: f(64) nests 64 frames.
  expect_run({"64 frames",
              "funksiýa f(n)\n eger n > 1\n  gaýtar f(n - 1)\n gutardy\n gaýtar n\n"
              "gutardy\nýaz f(64)",
              "1\n"});
  expect_run({"65 frames",
              "funksiýa f(n)\n eger n > 1\n  gaýtar f(n - 1)\n gutardy\n gaýtar n\n"
              "gutardy\nýaz f(65)",
              "", "E307", "Call depth limit exceeded (64)", 3, 10});
}

TEST(Machine, InstructionBudgetIsExact) {
  RunLimits limits = test_limits();
  limits.max_instructions = 1000;
  const RunResult r = run_program("gaýtala 1000000000000\n goý a = 1\ngutardy", limits);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].code, "E305");
  EXPECT_EQ(r.instructions, 1000u);
  // A program of exactly the budget finishes.
  limits.max_instructions = 3;
  EXPECT_TRUE(run_program("ýaz 1", limits).success);  // PushNumber, PrintValue, end Jump
  limits.max_instructions = 2;
  EXPECT_EQ(run_program("ýaz 1", limits).diagnostics[0].code, "E305");
}

// Calls that pass, return and bind texts and arrays, a local that hides a global, then the
// global again: 155 instructions, as the machine has always counted them.
constexpr const char* kCallingProgram =
    "funksiýa uzalt(a, n)\n  eger n == 0\n    gaýtar a\n  gutardy\n"
    "  gaýtar uzalt(goş(a, tekst(n)), n - 1)\ngutardy\n"
    "funksiýa f(n)\n  goý t = \"a\"\n  eger n > 0\n    goý t = t + f(n - 1)\n  gutardy\n"
    "  gaýtar t\ngutardy\n"
    "ýaz uzalt([], 5)\nýaz f(4)\ngoý t = 1\nýaz t\n";

class CountingObserver final : public RunObserver {
 public:
  void before_statement(const RunMoment&, const std::atomic<bool>&) override { ++moments; }
  int moments = 0;
};

// Each budget short of the whole program stops it after exactly that many instructions, in or
// out of a call, with what was printed so far; watched or not, the run is the same.
TEST(Machine, EveryBudgetStopsACallingProgramAtItsInstruction) {
  const std::string whole = "[\"5\", \"4\", \"3\", \"2\", \"1\"]\naaaaa\n1\n";
  const RunResult full = run_program(kCallingProgram);
  ASSERT_TRUE(full.success);
  EXPECT_EQ(full.output, whole);
  EXPECT_EQ(full.instructions, 155u);
  for (std::uint64_t budget = 0; budget <= 155; ++budget) {
    SCOPED_TRACE(budget);
    RunLimits limits = test_limits();
    limits.max_instructions = budget;
    const RunResult r = run_program(kCallingProgram, limits);
    std::atomic<bool> cancel{false};
    NoInput input;
    CountingObserver observer;
    const RunResult watched = run_source(kCallingProgram, limits, cancel, input, &observer);
    EXPECT_EQ(r.instructions, budget);
    EXPECT_EQ(watched.instructions, budget);
    EXPECT_EQ(watched.output, r.output);
    EXPECT_EQ(whole.substr(0, r.output.size()), r.output);
    if (budget == 155) {
      EXPECT_TRUE(r.success);
      EXPECT_TRUE(watched.success);
      continue;
    }
    ASSERT_EQ(r.diagnostics.size(), 1u);
    ASSERT_EQ(watched.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].code, "E305");
    EXPECT_EQ(watched.diagnostics[0].line, r.diagnostics[0].line);
    EXPECT_EQ(watched.diagnostics[0].column, r.diagnostics[0].column);
  }
}

// A local, a number and an operator run as one where nothing can stop them; where something
// does, it stops them where each run alone would.
TEST(Machine, ALocalANumberAndAnOperatorFailWhereEachWould) {
  const auto in_function = [](const std::string& body, const std::string& call) {
    return "funksiýa f(n)\n  " + body + "\ngutardy\n" + call;
  };
  expect_run({"beyond the numbers", in_function("gaýtar n * 1" + repeat("0", 308), "ýaz f(10)"), "",
              "E203", "Non-finite arithmetic result", 2, 12});
  expect_run({"a text", in_function("gaýtar n - 1", "ýaz f(\"x\")"), "", "E204",
              "Incompatible operand types", 2, 12});
  expect_run({"an array", in_function("gaýtar n < 1", "ýaz f([1])"), "", "E204",
              "Incompatible operand types", 2, 12});
  expect_run({"a local not yet assigned", in_function("ýaz m + 1\n  goý m = 2", "f(1)"), "", "E200",
              "Undefined variable: m", 2, 7});
  expect_run({"the global of its name meanwhile",
              in_function("ýaz m + 1\n  goý m = 2", "goý m = 5\nf(1)"), "6\n"});
}

TEST(Machine, TimeoutAndCancel) {
  RunLimits limits = test_limits();
  limits.timeout = std::chrono::milliseconds(50);
  limits.max_instructions = UINT64_MAX;
  const RunResult slow = run_program("gaýtala 1000000000000\n goý a = 1\ngutardy", limits);
  ASSERT_EQ(slow.diagnostics.size(), 1u);
  EXPECT_EQ(slow.diagnostics[0].code, "E301");
  EXPECT_FALSE(slow.cancelled);

  std::atomic<bool> cancel{true};
  NoInput input;
  const RunResult stopped = run_source("\n\n  ýaz 1", test_limits(), cancel, input);
  ASSERT_EQ(stopped.diagnostics.size(), 1u);
  EXPECT_EQ(stopped.diagnostics[0].code, "E300");
  EXPECT_EQ(stopped.diagnostics[0].line, 3u);
  EXPECT_EQ(stopped.diagnostics[0].column, 3u);
  EXPECT_EQ(stopped.instructions, 0u);
  EXPECT_TRUE(stopped.cancelled);
}

TEST(Machine, OutputBudget) {
  RunLimits limits = test_limits();
  limits.max_output_bytes = 10;
  // 8 characters and a line feed leave one byte: an empty line fits, then nothing does.
  expect_run({"fills exactly", "ýaz \"12345678\"\nýaz \"\"", "12345678\n\n"}, limits);
  expect_run({"full output", "ýaz \"12345678\"\nýaz \"\"\nýaz \"\"", "12345678\n\n", "E302",
              "Output byte limit reached", 3, 1},
             limits);
  expect_run({"line printed whole or not at all", "ýaz \"12345678\"\nýaz \"x\"", "12345678\n",
              "E302", "Output byte limit reached", 2, 1},
             limits);
}

TEST(Machine, MemoryBudget) {
  std::string variables;
  for (int i = 0; i < 1024; ++i) variables += "goý v" + std::to_string(i) + " = 0\n";
  expect_run({"1024 variables", variables, ""});
  expect_run({"1025th variable", variables + "goý w = 0", "", "E306",
              "Variable or operand memory limit reached", 1025, 1});
  // A text that doubles until a 256 KiB sum is refused.
  expect_run({"doubling text", "goý t = \"ab\"\ngaýtala 30\n goý t = t + t\ngutardy", "", "E303",
              "String size limit reached", 3, 12});
  // Variables and operands together: holding an array twice over 4 MiB.
  const std::string big =
      "goý a = []\ngaýtala 10000\n goý a = goş(a, \"" + repeat("x", 180) + "\")\ngutardy\n";
  expect_run({"operands count too", big + "goý b = a\ngoý c = a", "", "E306",
              "Variable or operand memory limit reached", 6, 9});
  // Parameters count as variables.
  std::string fewer;
  for (int i = 0; i < 1023; ++i) fewer += "goý v" + std::to_string(i) + " = 0\n";
  // Locals are given back when their call returns: the same call can run again and again.
  expect_run({"locals freed on return",
              fewer + "funksiýa f(x)\n goý x = x + 1\ngutardy\n"
                      "gaýtala 3000\n f(1)\ngutardy",
              ""});
  expect_run({"parameters", fewer + "funksiýa f(x, y)\ngutardy\nf(1, 2)", "", "E306",
              "Variable or operand memory limit reached", 1026, 1});
}

TEST(Machine, BrokenProgramsEndWithInternalError) {
  const auto run_code = [](std::vector<Instruction> code) {
    CompiledProgram p;
    p.code = std::move(code);
    std::atomic<bool> cancel{false};
    NoInput input;
    return run(p, test_limits(), cancel, input);
  };
  const auto ins = [](Op op, std::uint64_t operand = 0) {
    Instruction i;
    i.op = op;
    i.operand = operand;
    return i;
  };
  const std::vector<std::vector<Instruction>> broken = {
      {ins(Op::Pop)},
      {ins(Op::RepeatEnd)},
      {ins(Op::ReturnValue)},
      {ins(Op::MakeArray, 3)},
      {ins(Op::CallFunction, 7)},
      {ins(Op::PushNumber), ins(Op::StoreIndexed, 2)},
  };
  for (const auto& code : broken) {
    const RunResult r = run_code(code);
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].code, "E900");
  }
}

}  // namespace
}  // namespace nuvra
