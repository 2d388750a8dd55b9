// `nuvra lesson check`: a program against one task of a pack, each verdict in words.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "lesson/subcommands.hpp"
#include "nuvra/core/check.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"
#include "program_file.hpp"

namespace nuvra::cli {
namespace {

constexpr std::string_view kUsage = "Usage: nuvra lesson check PACK FILE.zh --task NAME";
constexpr std::size_t kMaxListed = 10;  // segments listed of each kind

// At most three decimals, with trailing zeros dropped: 12.5 is printed as "12.500" and comes out
// as "12.5", 3 as "3". The decimal point stops the loop, so the zeros of 100 stay. A tiny negative
// such as -0.0004 ends as "-0", which is turned into "0".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string segment_text(const Segment& s) {
  return "(" + number(s.x1) + ", " + number(s.y1) + ") to (" + number(s.x2) + ", " + number(s.y2) +
         "), " + s.colour;
}

// Code points before a UTF-16 offset of the line: the terminal's columns, near enough.
std::size_t columns_before(std::string_view line, std::size_t units) {
  std::size_t columns = 0;
  for (std::size_t pos = 0, seen = 0; pos < line.size() && seen < units; ++columns) {
    const auto lead = static_cast<unsigned char>(line[pos]);
    // The lead byte gives the character's length in UTF-8, and only four-byte characters take two
    // UTF-16 units. For "aý😀b" and 4 units the loop passes a, ý and 😀 (1 + 1 + 2 units) and
    // returns 3 columns.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    seen += length == 4 ? 2 : 1;
    pos += length;
  }
  return columns;
}

// Prints the line with carets under the differing range. The indent is two spaces, the label and
// the columns before the range, so the label must be ASCII for its bytes to equal its columns:
// "expected: " and a range over columns 3 to 5 give 15 spaces and two carets.
void show_line(std::ostream& out, std::string_view label, const std::optional<std::string>& line,
               const CharacterRange& range) {
  out << "  " << label;
  if (!line) {
    out << "(no line)\n";
    return;
  }
  out << *line << '\n';
  const std::size_t begin = columns_before(*line, range.begin);
  const std::size_t end = columns_before(*line, range.end);
  out << std::string(2 + label.size() + begin, ' ')
      << std::string(std::max<std::size_t>(end - begin, 1), '^') << '\n';
}

void show_segments(std::ostream& out, std::string_view label, const std::vector<Segment>& list) {
  for (std::size_t i = 0; i < list.size() && i < kMaxListed; ++i) {
    out << "  " << label << segment_text(list[i]) << '\n';
  }
  if (list.size() > kMaxListed) out << "  … and " << list.size() - kMaxListed << " more\n";
}

// Writes one heading line, then the details. Cancelled and Unanswered return from the switch
// because their line says it all; the other failures break out of it, so the differences the
// verdict holds are added below.
void show_verdict(std::ostream& out, std::size_t number, const LessonCheck& wanted,
                  const CheckVerdict& v, const std::string& file) {
  using Failure = CheckVerdict::Failure;
  out << "check " << number << (wanted.hidden ? " (hidden)" : "") << ": ";
  if (v.passed) {
    out << "passed\n";
    return;
  }
  switch (v.failure) {
    case Failure::Cancelled:
      out << "stopped\n";
      return;
    case Failure::Unanswered:
      out << "failed: the program asks more questions than the " << wanted.answers.size()
          << " answers of the check; unanswered: \"" << v.unanswered.value_or("") << "\"\n";
      return;
    case Failure::Diagnostic:
      out << "failed: the program should end with " << v.wanted_diagnostic << ", and "
          << (v.diagnostic ? "ends with " + v.diagnostic->code : std::string("ends without one"))
          << '\n';
      break;
    case Failure::Budget:
      out << "failed: the program hits a budget\n";
      break;
    case Failure::Error:
      out << "failed: the program ends with a diagnostic\n";
      break;
    default:
      out << "failed\n";
      break;
  }
  // For Output and Drawing failures the difference is the reason, so a diagnostic held by the same
  // verdict is not printed.
  if (v.diagnostic && v.failure != Failure::Output && v.failure != Failure::Drawing) {
    print_diagnostic(file, *v.diagnostic, out);
  }
  if (v.output) {
    out << "  the output differs at line " << v.output->line << '\n';
    show_line(out, "expected: ", v.output->expected, v.output->expected_range);
    show_line(out, "got:      ", v.output->got, v.output->got_range);
  }
  if (v.drawing && !v.drawing->matches()) {
    const DrawingDifference& d = *v.drawing;
    out << "  the drawing differs: " << d.missing.size() << " missing, " << d.extra.size()
        << " extra, " << d.wrong_colour.size() << " in the wrong colour\n";
    show_segments(out, "missing: ", d.missing);
    show_segments(out, "extra:   ", d.extra);
    // Each entry of wrong_colour is reduced to the segment as drawn, so show_segments can list it
    // like the others.
    std::vector<Segment> recoloured;
    recoloured.reserve(d.wrong_colour.size());
    for (const auto& r : d.wrong_colour) recoloured.push_back(r.drawn);
    show_segments(out, "colour:  ", recoloured);
    show_segments(out, "the other way round: ", d.reversed);
  }
}

// Each failure is told here through unusable(), whose status is dropped; on an empty result the
// caller only has to return kLessonUnusable.
std::optional<Lesson> open_pack(const std::string& path) {
  const auto bytes = files::read_regular_file(files::path_of_utf8(path),
                                              LessonLimits::max_pack_bytes, files::Beyond::refuse);
  if (!bytes) {
    using files::ReadFailure;
    const ReadFailure::Kind kind = bytes.error().kind;
    unusable(path + ": " +
             (kind == ReadFailure::too_large     ? "larger than 4 MiB"
              : kind == ReadFailure::not_regular ? "not a regular file"
              : kind == ReadFailure::directory   ? "a folder"
                                                 : bytes.error().description));
    return std::nullopt;
  }
  auto lesson = read_lesson(*bytes);
  if (!lesson) {
    unusable(path + ": " + describe(lesson.error()));
    return std::nullopt;
  }
  return std::move(*lesson);
}

}  // namespace

int check_lesson(const LessonArguments& args, const std::atomic<bool>& cancel) {
  std::vector<std::string> positional;
  std::optional<std::string> task_name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A second --task, or one with nothing after it, misses this branch and ends at the usage
    // line. The argument after --task is taken as it is, even if it begins with dashes.
    if (args[i] == "--task" && i + 1 < args.size() && !task_name) {
      task_name = std::string(args[++i]);
    } else if (!args[i].starts_with("--")) {
      positional.emplace_back(args[i]);
    } else {
      return unusable(kUsage);
    }
  }
  if (positional.size() != 2 || !task_name) return unusable(kUsage);
  const auto lesson = open_pack(positional[0]);
  if (!lesson) return kLessonUnusable;
  const auto task = std::ranges::find(lesson->tasks, *task_name, &LessonTask::id);
  if (task == lesson->tasks.end()) {
    std::string known;
    for (const LessonTask& t : lesson->tasks) known += (known.empty() ? "" : ", ") + t.id;
    return unusable(positional[0] + ": no task \"" + *task_name + "\" (its tasks: " + known + ")");
  }
  std::string error;
  const auto source = read_source(positional[1], error);
  if (!source) return unusable(error);

  // hardware_concurrency() may return 0 when the count is unknown, so at least one thread is asked
  // for.
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  const auto verdicts = check_task(*source, task->checks, kIdeRunLimits, cancel, threads);
  std::ostringstream report;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    // Verdict i is paired with check i, so check_task must keep the order of the checks and give
    // no more verdicts than checks. The numbers shown start at 1.
    show_verdict(report, i + 1, task->checks[i], verdicts[i], positional[1]);
  }
  std::cout << report.str();
  const bool all = std::ranges::all_of(verdicts, &CheckVerdict::passed);
  return all ? kLessonOk : kLessonFailed;
}

}  // namespace nuvra::cli
