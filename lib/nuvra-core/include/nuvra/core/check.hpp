// Checking a child's program against a lesson task: each check runs it under the given budgets
// with the check's answers, and compares what it gave with what the task wants.
//
//   std::vector<CheckVerdict> all = check_task(source, task.checks, kIdeRunLimits, cancel, 4);
//   CheckVerdict one = check(compiled, task.checks[0], kIdeRunLimits, cancel);
//   if (!one.passed) { one.failure, one.output, one.drawing, one.diagnostic, ... }
//   auto wanted = record_check(solution, answers, {Comparison::Output}, limits, cancel);  // packs
//
// Every function here is reentrant: checks of one program may run on several threads at once,
// and setting `cancel` stops them all as it stops a run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nuvra/core/compiler.hpp"
#include "nuvra/core/diagnostic.hpp"
#include "nuvra/core/lesson.hpp"
#include "nuvra/core/vm.hpp"

namespace nuvra {

// A run with fixed answers, and the drawing it made as segments.
struct ScriptedRun {
  RunResult result;
  std::vector<Segment> drawing;
  std::size_t questions = 0;              // asked, the unanswered one included
  std::optional<std::string> unanswered;  // the prompt of the first question with no answer
};

ScriptedRun run_with_answers(const CompiledProgram& program, std::span<const std::string> answers,
                             const RunLimits& limits, const std::atomic<bool>& cancel);
// Compiles and runs: a program that does not compile ends with its diagnostic.
ScriptedRun run_with_answers(std::string_view source, std::span<const std::string> answers,
                             const RunLimits& limits, const std::atomic<bool>& cancel);

// A stretch of a line, in UTF-16 code units like a diagnostic's column: [begin, end).
struct CharacterRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

// The first line where the output is not the wanted one. A line that is not there (the output
// ended sooner) is nullopt; the ranges mark what differs between the two lines, one stretch each.
struct OutputDifference {
  std::size_t line = 1;  // 1-based
  std::optional<std::string> expected;
  std::optional<std::string> got;
  CharacterRange expected_range;
  CharacterRange got_range;
};

// How the drawing differs. Segments drawn the other way round or in another order still pass;
// the reversed ones are listed so that a failed check can point them out too.
struct DrawingDifference {
  std::vector<Segment> missing;   // wanted, not drawn
  std::vector<Segment> extra;     // drawn, not wanted
  std::vector<Segment> reversed;  // drawn as wanted, from its end to its start
  struct Recoloured {
    Segment wanted;
    Segment drawn;  // in the wrong colour
  };
  std::vector<Recoloured> wrong_colour;
  // For a shape: how far the child's drawing was moved to lie over the wanted one.
  double moved_x = 0, moved_y = 0;
  bool matches() const { return missing.empty() && extra.empty() && wrong_colour.empty(); }
};

struct CheckVerdict {
  enum class Failure {
    None,
    Output,      // see `output`
    Drawing,     // see `drawing`
    Diagnostic,  // ended without the wanted diagnostic: see `diagnostic` (none when it succeeded)
    Unanswered,  // asked more questions than the check has answers: see `unanswered`
    Budget,      // hit a budget (E301 to E307): see `diagnostic`
    Error,       // ended with a diagnostic no comparison wanted: see `diagnostic`
    Cancelled,   // stopped before it was done
  };
  bool passed = false;
  Failure failure = Failure::None;           // the first reason it did not pass
  std::optional<OutputDifference> output;    // whenever the output was compared and differs
  std::optional<DrawingDifference> drawing;  // whenever the drawing was compared
  std::optional<Diagnostic> diagnostic;      // the run's, when it ended with one
  std::string wanted_diagnostic;             // for a Diagnostic comparison
  std::optional<std::string> unanswered;     // the prompt of the question left unanswered
  ScriptedRun run;                           // output, drawing and time, for showing
};

CheckVerdict check(const CompiledProgram& program, const LessonCheck& wanted,
                   const RunLimits& limits, const std::atomic<bool>& cancel);

// Compiles once and runs every check of a task, on up to `threads` threads (at least one);
// verdicts in the checks' order. A program that does not compile fails each check with its
// diagnostic (or passes one that wants that diagnostic).
std::vector<CheckVerdict> check_task(std::string_view source, std::span<const LessonCheck> checks,
                                     const RunLimits& limits, const std::atomic<bool>& cancel,
                                     std::size_t threads = 1);

// The verdict on a run that has been made.
CheckVerdict judge(const LessonCheck& wanted, ScriptedRun run);

// A teacher's solution made into a check: what it gives with these answers is what the check
// wants. A solution that fails (unless a diagnostic is what is compared), hits a budget, asks a
// question it has no answer for or ends without the diagnostic it is to be checked for is
// refused with the failing verdict.
std::expected<LessonCheck, CheckVerdict> record_check(std::string_view solution,
                                                      std::vector<std::string> answers,
                                                      std::vector<Comparison> compare,
                                                      const RunLimits& limits,
                                                      const std::atomic<bool>& cancel);

// The pure comparisons `check` uses.
std::optional<OutputDifference> compare_output(std::string_view expected, std::string_view got,
                                               bool loose);
DrawingDifference compare_drawing(std::span<const Segment> expected, std::span<const Segment> got,
                                  bool as_shape);

// True for the codes of a budget the run hit (time, output, text, segments, instructions,
// memory, call depth).
bool is_budget_code(std::string_view code);

}  // namespace nuvra
